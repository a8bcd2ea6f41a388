#!/usr/bin/env bash
# Instructions per line under callgrind for each case of zeph-line-counts.
# Usage: bench/line_counts.sh [build-dir [n]]
exec "$(dirname "$0")/callgrind_counts.sh" zeph-line-counts "$@"
