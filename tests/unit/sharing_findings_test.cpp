// check's findings on what the board lock reaches, from a mount table
// laid out as /proc/self/mountinfo (and /proc/mounts) would show a board on
// NFS, SMB and FUSE file systems, and nested mounts among them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "board_test_fixture.h"
#include "cli/sharing_findings.h"

namespace {

// Each row gives mount id, parent id, device, root, mount point and mount options, then optional
// tags such as shared:2, a lone dash, and the type, source and file system options. Some rows
// carry a tag and some none, so the type has no fixed column and only the dash marks it. nolock,
// local_lock and nobrl stand in the last field. The \040 is the octal escape for a space in a
// mount point, which the expected words show decoded.
const std::string kTable =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:40 / /srv/nfs3 rw,relatime shared:2 - nfs files:/export rw,vers=3,nolock,addr=10.0.0.2\n"
    "31 22 0:41 / /srv/nfs4 rw,relatime - nfs4 files:/export rw,vers=4.2,local_lock=none\n"
    "32 22 0:42 / /srv/nfs4all rw,relatime - nfs4 files:/export rw,vers=4.2,local_lock=all\n"
    "33 22 0:43 / /srv/smb rw,relatime - cifs //files/bbs rw,vers=3.1.1,nobrl\n"
    "34 22 0:44 / /srv/smb\\040share rw,relatime - cifs //files/bbs rw,vers=3.1.1\n"
    "35 22 0:45 / /home/sysop/remote rw,nosuid,nodev - fuse.sshfs sysop@files:/srv/bbs rw,user_id=1000\n"
    "36 22 0:46 / /mnt/gluster rw - fuse.glusterfs files:/bbs rw\n"
    "37 30 8:17 / /srv/nfs3/local rw shared:5 - ext4 /dev/sdb1 rw\n"
    "38 22 0:48 / /mnt/stacked rw - nfs files:/a rw,nolock\n"
    "39 38 0:49 / /mnt/stacked rw - nfs files:/a rw\n";

TEST(LockReach, NetworkAndFuseMountsAreToldWithTheMountAndTheOption) {
  // The tail shared by the cases where the lock stays on one machine. It ends in "or " so that
  // each case can append its own remedy.
  const std::string lost =
      ", so copies of qmparcel on two machines can lose each other's entries; run it on one "
      "machine only, or ";
  // Each path belongs to the deepest mount point that matches whole path components. /srv/nfs4allx
  // begins with the text of /srv/nfs4all but falls back to the ext4 root, so nothing is said.
  // /mnt/stacked is mounted twice: taking row 38 instead of 39 would report its nolock.
  const struct {
    const char* board;
    std::optional<std::string> words;  // none: the lock reaches every copy
  } cases[] = {
      {"/srv/bbs", std::nullopt},
      {"/srv/nfs3/QM",
       "the board directory /srv/nfs3/QM is on files:/export (nfs on /srv/nfs3), mounted with nolock: the board lock "
       "stays on this machine" +
           lost + "mount it without nolock (with the lock manager running)"},
      {"/srv/nfs3/local/QM", std::nullopt},  // a local disk mounted inside the NFS one
      {"/srv/nfs4/QM", std::nullopt},
      {"/srv/nfs4all",
       "the board directory /srv/nfs4all is on files:/export (nfs4 on /srv/nfs4all), mounted with local_lock=all: the "
       "board lock stays on this machine" +
           lost + "mount it without local_lock=all (with the lock manager running)"},
      {"/srv/nfs4allx", std::nullopt},  // a name that only begins like a mount point
      {"/srv/smb/QM",
       "the board directory /srv/smb/QM is on //files/bbs (cifs on /srv/smb), mounted with nobrl: the board lock "
       "stays on this machine" +
           lost + "mount it without nobrl"},
      {"/srv/smb share/QM",
       "the board directory /srv/smb share/QM is on //files/bbs (cifs on /srv/smb share): the board lock reaches "
       "other machines only as the server's byte-range lock, so only copies that reach the board through this share "
       "wait for each other (and copies on the server where Samba maps those locks to its own, its posix locking); "
       "run every copy through the share"},
      {"/home/sysop/remote/QM",
       "the board directory /home/sysop/remote/QM is on sysop@files:/srv/bbs (fuse.sshfs on /home/sysop/remote): "
       "sshfs keeps the board lock on this machine, the server never sees it" +
           lost + "share the board through NFS or SMB instead"},
      {"/mnt/gluster",
       "the board directory /mnt/gluster is on files:/bbs (fuse.glusterfs on /mnt/gluster): a FUSE file system keeps "
       "the board lock on this machine unless it carries locks itself" +
           lost + "make sure it carries them"},
      {"/mnt/stacked/QM", std::nullopt},  // the last mount at a point is the one that stands
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.board);
    // Compares the whole sentence, and an empty string would not pass for nullopt.
    EXPECT_EQ(LockReachWords(kTable, c.board), c.words);
  }
  // The /proc/mounts layout has no ids and no dash: source, mount point, type and options come
  // first, so the same call must cope with both layouts.
  const std::string mounts = "/dev/sda1 / ext4 rw 0 0\nfiles:/export /srv/old nfs rw,vers=3,nolock 0 0\n";
  const std::optional<std::string> old = LockReachWords(mounts, "/srv/old/QM");
  // Stops here when there are no words, since old is dereferenced below.
  ASSERT_TRUE(old);
  const std::string where =
      "the board directory /srv/old/QM is on files:/export (nfs on /srv/old), mounted with nolock";
  EXPECT_EQ(old->substr(0, where.size()), where);
}

// check reads the table it is given, for the current directory.
class LockReachOfTheBoard : public BoardTest {};

TEST_F(LockReachOfTheBoard, CheckReadsTheMountTableForTheCurrentDirectory) {
  // A single mount at / covers every absolute path, so the result does not depend on where the
  // test directory lies.
  WriteFile("mountinfo", "22 1 0:45 / / rw - fuse.sshfs sysop@files:/ rw\n");
  Findings findings;
  CheckLockReach(findings, (dir_ / "mountinfo").c_str());
  ASSERT_EQ(findings.size(), 1u);
  // 20 is the length of "the board directory " with its last space.
  EXPECT_EQ(findings[0].substr(0, 20 + dir_.string().size()), "the board directory " + dir_.string());
  EXPECT_NE(findings[0].find("(fuse.sshfs on /): sshfs keeps the board lock on this machine"), std::string::npos);
  // A fresh list, so the finding above cannot hide what a table that does not exist adds: nothing.
  Findings none;
  CheckLockReach(none, (dir_ / "no such table").c_str());
  EXPECT_TRUE(none.empty());
}

}  // namespace
