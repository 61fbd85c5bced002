#!/usr/bin/env bash
# The main job: install what is missing, build, and play the bundled demo tune.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "Built under build/."
