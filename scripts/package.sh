#!/usr/bin/env bash
# Builds the Debian package in a fresh build directory (build/package), checks its contents
# against packaging/package-contents.txt and runs lintian on it. The package ends up as
# build/package/kyrin-eval_VERSION_ARCH.deb. The test command never runs this.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh dpkg-dev lintian desktop-file-utils

dir=build/package
rm -rf "$dir"
# Debian's hardening flags, as a package built by the archive's tools would get them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
# The optimisation is Debian's (-O2 from dpkg-buildflags). Only what the package holds is built
# (no tests): the install step does not build "all".
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$dir" -j 4 --target kyrin-cli kyrin-eval kyrin_python kyrin_compressed_docs
(cd "$dir" && cpack -G DEB)
deb=$(ls "$dir"/kyrin-eval_*.deb)

desktop-file-validate packaging/desktop/kyrin-eval.desktop
packaging/check-package-contents.sh "$deb"
echo "lintian:"
lintian --info --fail-on error "$deb"
echo "Built $deb"
