# A thin wrapper over the CMake presets; see README.md.
.PHONY: all build test demo release asan clean format web

all: build

build:
	cmake --preset default
	cmake --build --preset default

test: build
	ctest --preset default

release:
	cmake --preset release
	cmake --build --preset release

asan:
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

demo: release
	sh examples/demo.sh build/release

# The browser page, in build/web (Debian's emscripten).
web:
	bash web/build.sh build/web

format:
	clang-format -i $$(git ls-files '*.h' '*.cc')

clean:
	rm -rf build
