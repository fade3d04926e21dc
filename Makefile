# Shortcuts for the presets: build, play an example, test, churn, fuzz, measure, tidy and format.
.PHONY: all run test churn fuzz bench tidy format packages
FUZZ_SECONDS ?= 10
SEEDS ?= 1000
FIRST_SEED ?= 1
EVENTS ?= 20000
all:
	cmake --preset release && cmake --build --preset release
run: packages
	$(MAKE) all && build/lag-host examples/two-switches.lag
test: packages
	cmake --preset test && cmake --build --preset test && ctest --preset test
churn: packages
	cmake --preset churn && cmake --build --preset churn && build/churn/tests/lag-churn -o build/churn/failures $(FIRST_SEED) $(SEEDS) $(EVENTS)
fuzz:
	@tools/install-packages clang libclang-rt-14-dev
	cmake --preset fuzz && cmake --build --preset fuzz && tools/fuzz $(FUZZ_SECONDS)
bench: packages
	$(MAKE) all && cmake --build --preset release --target lag-bench && build/bench/lag-bench
tidy:
	@tools/install-packages clang clang-tidy
	tools/tidy
format:
	tools/format
packages:
	@tools/install-packages
