// run_state.h: the state of one run of morvex, owned by the run and passed down to each step:
// the session over the archive and the options that choose what the run does with it.
#pragma once

#include "frontend/session.h"

namespace morvex {

struct RunState : Session {
  explicit RunState(Host& runHost) : Session(runHost) {}
  int listFlag = 0;  // 1 with -v: list the entries
  int testFlag = 0;  // 1 with -t: test them
};

}  // namespace morvex
