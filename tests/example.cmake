# SPDX-License-Identifier: MIT
# The example's run, through the emulator in a cross build. examples/ is a
# project a user copies, which knows nothing of the checks.
velkor_add_program_test(example.mask mask)
