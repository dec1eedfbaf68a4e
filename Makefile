# Entry points. Each target installs what it needs first (tools/install-deps.sh).
GENERATOR   ?= Ninja
FUZZ_SECONDS ?= 60
JOBS        ?= $(shell nproc)

.PHONY: all build test bench fuzz format clean

all: build

build:
	@tools/install-deps.sh build
	@cmake -S . -B build -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DGATE_TESTS=OFF >/dev/null
	@cmake --build build -j $(JOBS)

# All tests under AddressSanitizer and UndefinedBehaviorSanitizer; warnings are errors.
test:
	@tools/install-deps.sh test
	@cmake -S . -B build-test -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DGATE_SANITIZE=ON -DGATE_WERROR=ON >/dev/null
	@cmake --build build-test -j $(JOBS)
	@cd build-test && LC_ALL=C ctest --output-on-failure -j $(JOBS)

bench:
	@tools/install-deps.sh bench
	@cmake -S . -B build-bench -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
		-DGATE_TESTS=OFF -DGATE_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@tools/run-benchmarks.sh build-bench

# libFuzzer targets built with clang, each run for FUZZ_SECONDS.
fuzz:
	@tools/install-deps.sh fuzz
	@CXX=clang++ cmake -S . -B build-fuzz -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DGATE_TESTS=OFF -DGATE_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@tools/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# Catalogues the sample tree demo/ (and /usr/share/doc) and starts the gateway on
# it, on DEMO_PORT (default 8080).
.PHONY: demo
demo: build
	@tools/demo.sh

format:
	@find src apps tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build build-test build-bench build-fuzz
