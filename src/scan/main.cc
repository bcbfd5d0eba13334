// main.cc: morvex-scan's entry point.
#include "scan/scan_run.h"

int main(int argc, char** argv) { return morvex::RunScan(argc, argv); }
