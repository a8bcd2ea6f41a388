#!/usr/bin/env bash
# Instructions per image under callgrind for each case of zeph-image-counts.
# Usage: bench/image_counts.sh [build-dir [n]]
exec "$(dirname "$0")/callgrind_counts.sh" zeph-image-counts "$@"
