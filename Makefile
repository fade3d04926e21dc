.PHONY: all run test format packages
all:
	cmake --preset release && cmake --build --preset release
run: packages
	$(MAKE) all && build/lag-host examples/derived-configuration.lag
test: packages
	cmake --preset test && cmake --build --preset test && ctest --preset test
format:
	tools/format
packages:
	@tools/install-packages
