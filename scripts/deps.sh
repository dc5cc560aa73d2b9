#!/usr/bin/env bash
# Installs the Debian packages Glimmora builds, tests and benchmarks with, when any is missing.
# Safe to run again: a machine that has them all is left alone and apt is not touched.
# ImageMagick's MagickCore (with its libwmf reader) and Ghostscript read the image formats the
# kit has no code of its own for; netpbm and PIL write the test corpus of those formats.
# libwebp and libjxl read and write WebP and JPEG XL (loaded on first use); their tools (webp:
# cwebp, dwebp, img2webp, webpmux; libjxl-tools: cjxl, djxl) make the tests' WebP and JPEG XL
# files and decode them for comparison.
# libheif reads and writes HEIF and AVIF (with libde265, x265, dav1d and aom, its own
# dependencies); libheif-examples (heif-enc, heif-convert) and libavif-bin (avifenc, avifdec)
# write and decode the test corpus of those files.
# The clips of phones and cameras (H.264 and HEVC in MP4, MOV and 3GP; VP9 and AV1 in Matroska
# and WebM) play through GStreamer's libav decoders and the AV1 decoder and parsers of its "bad"
# plug-ins; ffmpeg writes the test corpus of those clips and extracts the frames they are
# compared with.
# lcms2 converts pictures from their embedded ICC profiles to the screen's colours.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache python3
    libjpeg62-turbo-dev libturbojpeg0-dev libraw-dev libpng-dev libtiff-dev zlib1g-dev
    libwebp-dev libjxl-dev liblcms2-dev
    libexpat1-dev libsqlite3-dev libfreetype-dev libfontconfig-dev libcairo2-dev
    fonts-dejavu-core
    libcurl4-openssl-dev libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev
    libglib2.0-dev gsettings-desktop-schemas dmz-cursor-theme shared-mime-info
    libglib2.0-bin dbus-daemon dconf-service dconf-gsettings-backend
    xvfb xdotool xclip openbox
    tango-icon-theme adwaita-icon-theme librsvg2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang lld libclang-rt-14-dev
    libgsf-bin libvips-tools imagemagick libimage-exiftool-perl libxml2-utils tidy
    libjpeg-turbo-progs
    libcups2-dev cups poppler-utils
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
    gstreamer1.0-plugins-good gstreamer1.0-tools
    gstreamer1.0-libav gstreamer1.0-plugins-bad ffmpeg
    libtiff-tools gifsicle exiv2
    libsane-dev libsane1 libgphoto2-dev
    frei0r-plugins frei0r-plugins-dev
    libmagickcore-6.q16-dev ghostscript
    netpbm python3-pil
    webp libjxl-tools
    # scripts/check_install.sh: the validators of the desktop's files and of the package
    desktop-file-utils appstream lintian
    libheif-dev libheif-examples libavif-bin
)
# Only the benchmarks link libvips (scripts/bench.sh asks with "bench"): its headers bring in
# some eighty packages that the build and the tests have no use for.
if [ "${1:-}" = bench ]; then
    packages+=(libvips-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
