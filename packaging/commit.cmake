# SPDX-License-Identifier: MIT
# The time of the commit that a source archive holds, in seconds since
# the epoch: git archive writes it here (export-subst, .gitattributes). In
# a checkout it stays the placeholder, and git gives the time instead.
set(velkor_archived_commit_time "$Format:%ct$")
