// The polkit rule of the removable-media lock, run by node with a stand-in for polkit's own
// object: which mounts it refuses, for whom, and only while the agent's flag file exists.
"use strict";
const fs = require("fs");
const assert = require("assert");

const ruleFile = process.argv[2];
let locked = false;
let rule = null;
const polkit = {
    Result: {YES: "yes", NO: "no", NOT_HANDLED: null},
    addRule(f) { rule = f; },
    spawn(argv) {
        assert.deepStrictEqual(argv, ["/usr/bin/test", "-e", "/run/varnel/removable-media-locked"]);
        if (!locked)
            throw new Error("exit status 1");
        return "";
    },
};
new Function("polkit", fs.readFileSync(ruleFile, "utf8"))(polkit);
assert.ok(rule, "the file adds a rule");

const action = (id, details) => ({id, lookup: (key) => details[key]});
const pupil = {user: "schueler"};
const root = {user: "root"};
const cases = [
    // [what, locked, action, subject, expected]
    ["a USB stick while locked", true, action("org.freedesktop.udisks2.filesystem-mount", {"drive.removable": "true"}), pupil, "no"],
    ["a non-system device while locked", true, action("org.freedesktop.udisks2.filesystem-mount", {}), pupil, "no"],
    ["a removable disk of another seat", true, action("org.freedesktop.udisks2.filesystem-mount-other-seat", {"drive.removable": "true"}), pupil, "no"],
    ["an internal disk while locked", true, action("org.freedesktop.udisks2.filesystem-mount-system", {"drive.removable": "false"}), pupil, null],
    ["root while locked", true, action("org.freedesktop.udisks2.filesystem-mount", {"drive.removable": "true"}), root, null],
    ["another action while locked", true, action("org.freedesktop.udisks2.eject-media", {"drive.removable": "true"}), pupil, null],
    ["a USB stick while unlocked", false, action("org.freedesktop.udisks2.filesystem-mount", {"drive.removable": "true"}), pupil, null],
];
for (const [what, lock, act, subject, expected] of cases) {
    locked = lock;
    assert.strictEqual(rule(act, subject), expected, what);
}
console.log("removable-media rule: " + cases.length + " cases passed");
