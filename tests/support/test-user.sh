# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the desktop tests whose compositor refuses root (sway, KWin, GNOME Shell): as root
# such a test runs again as a user of its own, made here once, from copies in a folder that user
# may enter (a clone under /root, or any 0700 folder, it may not).
test_user=pelmora-wayland-test

# Makes the user and the folder `$stage` (gone at exit), with copies of the calling script, of
# APP as `pelmora` with its guard and bundle, and of each FILE under its own name, and an `out`
# folder the user may write; the shell moves there. Exits with 77 where any of it cannot be had.
stage_for_test_user() {
    local app=$1 file
    shift
    id "$test_user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$test_user" ||
        { echo "cannot make a test user: skipped"; exit 77; }
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    chmod 755 "$stage"
    cp "$0" "$stage/" && cp "$app" "$stage/pelmora" && cp "$(dirname "$app")/pelmora-guard" "$stage/" &&
        cp -r "$(dirname "$app")/Pelmora_Pelmora.bundle" "$stage/" ||
        { echo "cannot copy the application for the test user: skipped"; exit 77; }
    for file in "$@"; do
        cp "$file" "$stage/" || { echo "cannot copy $file for the test user: skipped"; exit 77; }
    done
    mkdir "$stage/out"
    chown "$test_user" "$stage/out"
    cd "$stage" || exit 1
}

# Runs COMMAND... as the user with a bare environment, brings its `out` folder back to OUT and
# exits with its status.
run_as_test_user() {
    local out=$1 rc
    shift
    runuser -u "$test_user" -- env -i PATH="$PATH" "$@"
    rc=$?
    cp -r "$stage/out/." "$out/" 2>/dev/null
    exit $rc
}
