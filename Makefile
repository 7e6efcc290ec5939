# Set-up, build, run and test on Debian 12. Missing Debian packages are
# installed first (apt-get, through sudo when not root). zstd and libffi-dev
# bring Markdown documentation with tables, which the binder's tests read.
# quire.exe is cross-built with mingw-w64 and tested under wine.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix wine wine64
PACKAGES := g++ cmake make pkg-config libncurses-dev libvterm-dev libgtest-dev libbenchmark-dev netbase man-db less \
            cups-client cups-daemon libicu-dev libmd4c-dev libmd4c-html0-dev zstd libffi-dev \
            g++-aarch64-linux-gnu libncurses-dev:arm64 qemu-user-static $(WINDOWS_PACKAGES)
# The Debian package and its checks.
DEB_PACKAGES := debhelper dpkg-dev fakeroot lintian
FUZZ_PACKAGES := clang libclang-rt-14-dev
# The race against less needs less itself and man to render its man page.
BENCH_PACKAGES := less man-db
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS := $(shell nproc)
FUZZ_SECONDS ?= 300

.PHONY: deps build run test bench fuzz install deb clean

# The arm64 libraries (libncurses-dev:arm64) need the arm64 architecture in dpkg first.
deps:
	@if ! dpkg --print-foreign-architectures | grep -qx arm64; then \
	  echo "Adding the arm64 architecture for its libraries"; \
	  $(SUDO) dpkg --add-architecture arm64; \
	fi
	@missing=$$(for p in $(PACKAGES) $(EXTRA_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

run: build
	cd build && ./quire $(ARGS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

bench:
	$(MAKE) deps EXTRA_PACKAGES="$(BENCH_PACKAGES)"
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUIRE_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target quire_bench quire_bound quire_race
	cd build-bench && ./bench/quire_bench && ./bench/quire_race

fuzz:
	$(MAKE) deps EXTRA_PACKAGES="$(FUZZ_PACKAGES)"
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	      -DQUIRE_FUZZ=ON -DQUIRE_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target decode_fuzz source_fuzz markdown_fuzz key_fuzz pty_fuzz
	mkdir -p build-fuzz/corpus build-fuzz/source-corpus build-fuzz/markdown-corpus build-fuzz/key-corpus
	./build-fuzz/fuzz/decode_fuzz -artifact_prefix=build-fuzz/ -max_total_time=$(FUZZ_SECONDS) \
	    -max_len=165984 build-fuzz/corpus
	./build-fuzz/fuzz/source_fuzz -artifact_prefix=build-fuzz/source- -max_total_time=$(FUZZ_SECONDS) \
	    build-fuzz/source-corpus manuscript
	./build-fuzz/fuzz/markdown_fuzz -artifact_prefix=build-fuzz/markdown- -max_total_time=$(FUZZ_SECONDS) \
	    build-fuzz/markdown-corpus docs
	./build-fuzz/fuzz/key_fuzz -artifact_prefix=build-fuzz/key- -max_total_time=$(FUZZ_SECONDS) \
	    build-fuzz/key-corpus
	FUZZ_SECONDS=$(FUZZ_SECONDS) ./build-fuzz/fuzz/pty_fuzz

install: build
	cmake --install build $(if $(PREFIX),--prefix $(PREFIX))

# build-deb/quire_VERSION_ARCH.deb, built by debhelper from debian/ in a copy
# of the source tree (dpkg-buildpackage writes beside the tree it builds).
deb:
	$(MAKE) deps EXTRA_PACKAGES="$(DEB_PACKAGES)"
	rm -rf build-deb && mkdir -p build-deb/quire
	tar -cf - --exclude='./build*' --exclude=./.git . | tar -xf - -C build-deb/quire
	cd build-deb/quire && dpkg-buildpackage -b -us -uc
	lintian --fail-on error build-deb/quire_*.deb

clean:
	rm -rf build build-bench build-fuzz build-deb
