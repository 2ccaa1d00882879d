"""The Debian package that cpack makes from a build tree: its fields and
files, and the program in it, unpacked, gives the build's report.

Usage: package_test.py BUILD_DIR BUILT_TIME_ZONE_REPORT
"""
import glob
import os
import subprocess
import sys
import tempfile
import unittest

BUILD, BUILT = sys.argv[1], sys.argv[2]


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        subprocess.run(["cpack", "-G", "DEB", "-B", cls.dir.name, "--config",
                        os.path.join(BUILD, "CPackConfig.cmake")], check=True, stdout=subprocess.DEVNULL)
        [cls.deb] = glob.glob(os.path.join(cls.dir.name, "*.deb"))

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_fields(self):
        self.assertEqual(self.field("Package"), "time-zone-report")
        self.assertEqual(self.field("Depends"), "libc6")
        self.assertTrue(os.path.basename(self.deb).startswith("time-zone-report_"), self.deb)

    def test_program_and_manual_page(self):
        root = os.path.join(self.dir.name, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        files = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True, check=True).stdout
        self.assertRegex(files, r"\./usr/bin/time_zone_report\n")
        self.assertRegex(files, r"\./usr/share/man/man1/time_zone_report\.1")
        for zone in ("America/New_York", "Asia/Tokyo"):
            env = dict(os.environ, TZ=zone)
            packaged = subprocess.run([os.path.join(root, "usr/bin/time_zone_report")], env=env,
                                      capture_output=True, check=True)
            built = subprocess.run([BUILT], env=env, capture_output=True, check=True)
            self.assertEqual(packaged.stdout, built.stdout, zone)
            self.assertEqual(len(packaged.stdout.splitlines()), 17)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
