# The two commands of the README:
#   make run    build, then start the program
#   make test   install what is missing, build with warnings as errors, run every test; then
#               the same in a sanitizer build (make test-asan), then a short fuzzing run
#               of every fuzz target (make test-fuzz)
BUILD ?= build
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIX_WERROR=ON

.PHONY: deps configure build test run screenshots clean test-asan test-fuzz

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j2
	$(MAKE) test-asan
	$(MAKE) test-fuzz

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer in its own
# folder; any report fails it (scripts/test-asan, tests/sanitizers.supp). No benchmarks and no linters there,
# and -O1, to keep the second build cheap; no -Werror, since the warnings' verdict is the first build's.
ASAN_BUILD ?= build-asan
ASAN_CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
	-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUORIX_SANITIZE=ON -DQUORIX_BENCH=OFF -DQUORIX_LINT=OFF

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(ASAN_CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD)
	scripts/test-asan $(ASAN_BUILD) -j2

# The fuzz targets, built with clang in their own folder and fuzzed for 30 s each from their
# checked-in corpora; a crash, hang, leak or sanitizer report fails it (scripts/test-fuzz,
# docs/fuzzing.md).
FUZZ_BUILD ?= build-fuzz
test-fuzz: deps
	scripts/test-fuzz $(FUZZ_BUILD)

run: build
	BUILD=$(BUILD) scripts/run-dev $(ARGS)

# The main screens against a fresh devserver with demo data, rendered offscreen into
# $(BUILD)/screenshots/.
screenshots: build
	BUILD=$(BUILD) scripts/screenshots

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
