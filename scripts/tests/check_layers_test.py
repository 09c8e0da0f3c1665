#!/usr/bin/env python3
"""The layer check on a small tree of its own: the includes that reach above
their layer, or into a plug-in, are named by file and line; the rest pass."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "check-layers")
FIXTURE = os.path.join(HERE, "layers-fixture")


def run(root):
    done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout.splitlines(), done.stderr


class CheckLayersTest(unittest.TestCase):
    def test_the_fixture_fails_on_each_upward_include(self):
        status, lines, error = run(FIXTURE)
        self.assertEqual(status, 1)
        self.assertEqual(lines, [
            "halvenmoor/shell/ZVFixtureSettings.h:3: includes plugins/lanward/LWFixture.h, "
            "a header of the plug-in plugins/lanward",
            "halvenmoor/tables/ZVFixtureTable.h:5: includes halvenmoor/shell/ZVFixtureSettings.h "
            "of the shell layer from the tables layer",
            "halvenmoor/world/ZVFixtureWorld.cpp:7: includes halvenmoor/hud/ZVUIFixtureBar.h "
            "of the interface layer from the simulation layer",
        ])
        self.assertIn("3 include(s)", error)

    def test_a_tree_without_upward_includes_passes(self):
        with tempfile.TemporaryDirectory() as root:
            shutil.copytree(FIXTURE, root, dirs_exist_ok=True)
            for path, kept in [("halvenmoor/world/ZVFixtureWorld.cpp", 6),
                               ("halvenmoor/tables/ZVFixtureTable.h", 4),
                               ("halvenmoor/shell/ZVFixtureSettings.h", 2)]:
                full = os.path.join(root, path)
                with open(full) as source:
                    lines = source.readlines()[:kept]
                with open(full, "w") as source:
                    source.writelines(lines)
            status, lines, _ = run(root)
            self.assertEqual(status, 0, lines)
            self.assertEqual(lines, ["check-layers: every include keeps to its layer"])

    def test_a_missing_root_is_an_error_of_its_own(self):
        status, _, error = run(os.path.join(FIXTURE, "no-such-folder"))
        self.assertEqual(status, 2)
        self.assertIn("no folder", error)


if __name__ == "__main__":
    unittest.main()
