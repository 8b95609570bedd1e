# The two commands of the README:
#   make run    build, then start the program
#   make test   install what is missing, build with warnings as errors, run every test
BUILD ?= build
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIX_WERROR=ON

.PHONY: deps configure build test run screenshots clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j2

run: build
	BUILD=$(BUILD) scripts/run-dev

# The main screens against a fresh devserver with demo data, rendered offscreen into
# $(BUILD)/screenshots/.
screenshots: build
	BUILD=$(BUILD) scripts/screenshots

clean:
	rm -rf $(BUILD)
