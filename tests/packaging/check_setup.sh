#!/usr/bin/env bash
# scripts/setup.sh's package lists and service handling, without installing
# anything: each job's list is known (arm64, system and bench among them), an
# unknown job is refused, and the units of a package that ships a service are
# found, so that its service is disabled after an install. Exit 77 (skipped)
# without dpkg-query or without ser2net, the test list's service package.
#
# check_setup.sh SOURCE_DIR
set -euo pipefail
# shellcheck source=/dev/null
source "$1/scripts/setup.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v dpkg-query >/dev/null || { echo "dpkg-query is missing: skipped"; exit 77; }

for job in run package test fuzz windows arm64 system bench; do
  tq_missing_packages "$job" >/dev/null || fail "no package list for $job"
done
! tq_missing_packages nonsense 2>/dev/null || fail "an unknown job has a list"
# Each list holds the one it builds on.
for pair in run:package package:test test:fuzz package:arm64 package:system test:bench; do
  local_lower="TQ_${pair%%:*}_PACKAGES"
  local_upper="TQ_${pair##*:}_PACKAGES"
  declare -n lower="${local_lower^^}" upper="${local_upper^^}"
  for p in "${lower[@]}"; do
    [[ " ${upper[*]} " == *" $p "* ]] || fail "${pair##*:}'s list lacks $p of ${pair%%:*}'s"
  done
  unset -n lower upper
done
[[ " ${TQ_SERVICE_PACKAGES[*]} " == *" collectd-core "* ]] ||
  fail "collectd-core ships a service but is not in TQ_SERVICE_PACKAGES"

dpkg-query -W -f='${Status}' ser2net 2>/dev/null | grep -q "install ok installed" ||
  { echo "ser2net is not installed: skipped"; exit 77; }
units="$(tq_package_units ser2net)"
[ "$units" = ser2net.service ] || fail "ser2net's units are '$units', not ser2net.service"
echo "setup's lists and units checked"
