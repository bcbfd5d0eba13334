# A thin wrapper over the CMake presets; see README.md. `make demo` and `make test` first install
# what they need when it is missing (tools/install-deps.sh says what and how).
.PHONY: all build test demo programs release asan deps-program deps-test clean format dist web install

all: build

deps-program:
	sh tools/install-deps.sh program

deps-test:
	sh tools/install-deps.sh test

# The programs alone, optimised, without the test suite: no GoogleTest needed.
programs release: deps-program
	cmake --preset release
	cmake --build --preset release

build: deps-test
	cmake --preset default
	cmake --build --preset default

test: build
	ctest --preset default

asan: deps-test
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

demo: programs
	sh examples/demo.sh build/release

# The programs into $(PREFIX)/bin, their manual pages into $(PREFIX)/share/man/man1, libmorvex and
# its header into $(PREFIX)/lib and $(PREFIX)/include; DESTDIR puts it all under a staging folder
# (make install DESTDIR=pkg PREFIX=/usr).
PREFIX ?= /usr/local
install: programs
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

# The browser page, in build/web (Debian's emscripten).
web:
	bash web/build.sh build/web

# The release files in dist/: source tarball, .deb, Windows zip and their SHA-256 sums.
dist:
	bash tools/dist.sh

format:
	clang-format -i $$(git ls-files '*.h' '*.cc')

clean:
	rm -rf build dist
