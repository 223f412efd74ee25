/*
 * Checks how a new project package is put together in a staging folder beside the previous one.
 * Unchanged files are carried over from the previous package, as hard links where possible and as
 * copies otherwise, while new content goes through a producer callback. The link operation is
 * replaced by one that fails with a chosen error, which makes both paths testable on one file
 * system. The tests compare return values, the resulting tree and the writer's counters, and also
 * look for leftovers after a failure.
 */
#include "project/StagedPackageWriter.h"

#include "tests/project/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace qo::project
{
namespace
{
    // Tells a hard link from a copy: two names on one file system with the same inode are the same
    // file. lstat looks at the entry itself, not at what a symbolic link points to, and 0 means
    // that it could not be examined.
    ino_t inodeOf (const juce::File& file)
    {
        struct stat info = {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
    }

    struct Staging
    {
        // Must stay the first member: the two paths below are built from it in declaration order,
        // and it is destroyed after them.
        test::ScratchFolder scratch;
        // Just a path at this point; the constructor makes the staging folder alone, and tests
        // fill this one when they need it.
        juce::File previous = scratch.child ("Beat.qostudio");
        juce::File folder = scratch.child ("Beat.saving-1");

        Staging() { folder.createDirectory(); }
    };

    TEST (StagedPackageWriter, LinksFilesAndFoldersWhereTheFileSystemAllowsAndCopiesWhereItCannot)
    {
        struct Case
        {
            // The error the replaced link call reports; 0 lets the link succeed.
            int linkError;
            bool carried;
            // Has a meaning only when carried is true, as a failed case is not examined further.
            bool linked;
        };

        // The errors of a file system, or a pair of them, that makes no link: a copy does instead.
        // Any other error fails the copy too, and is reported.
        const Case cases[] = {
            {0, true, true},           {EXDEV, true, false},   {EPERM, true, false},   {EMLINK, true, false},
            {EOPNOTSUPP, true, false}, {ENOSYS, true, false},  {ENOSPC, false, false}, {EIO, false, false},
            {EEXIST, false, false},    {EACCES, false, false},
        };

        for (const auto& c : cases)
        {
            // A fresh pair of folders for each error, so that files from one case cannot meet
            // those of the next.
            Staging s;
            test::writeBytes (s.previous.getChildFile ("assets/kick.wav"), "kick");
            test::writeBytes (s.previous.getChildFile ("renders/mix/song.wav"), "song");

            StagedPackageWriter writer (s.folder, test::linkFailingWith (c.linkError));
            // The && stops at the first failure, so with ENOSPC the renders folder is not even
            // tried.
            const auto carried =
                writer.carryFolder (s.previous.getChildFile ("assets"), s.folder.getChildFile ("assets")) &&
                writer.carryFolder (s.previous.getChildFile ("renders"), s.folder.getChildFile ("renders"));

            EXPECT_EQ (carried, c.carried) << std::strerror (c.linkError);

            if (! c.carried)
                continue;

            // Folders appear as "<dir>" and files with their content. The nested renders/mix shows
            // that carrying descends into subfolders and recreates them.
            const std::map<std::string, std::string> expected{{"assets", "<dir>"},
                                                              {"assets/kick.wav", "kick"},
                                                              {"renders", "<dir>"},
                                                              {"renders/mix", "<dir>"},
                                                              {"renders/mix/song.wav", "song"}};
            EXPECT_EQ (test::snapshotTree (s.folder), expected);
            // Equal inodes are expected exactly when the case links; a copy has the same bytes but
            // an inode of its own.
            EXPECT_EQ (inodeOf (s.folder.getChildFile ("assets/kick.wav")) ==
                           inodeOf (s.previous.getChildFile ("assets/kick.wav")),
                       c.linked);
            // There are two files, kick.wav and song.wav, and folders are not counted, so one
            // counter reads 2 and the other 0.
            EXPECT_EQ (writer.counts().linkedFiles, c.linked ? 2 : 0);
            EXPECT_EQ (writer.counts().copiedFiles, c.linked ? 0 : 2);
            EXPECT_TRUE (writer.flushFolders());
        }
    }

    TEST (StagedPackageWriter, NeverCarriesLinksOrSpecialFiles)
    {
        // Both ways of carrying are tried: 0 links the files, EXDEV forces copies. A copy that
        // followed private.wav would bring "secret" into the package.
        for (const int linkError : {0, EXDEV})
        {
            Staging s;
            test::writeBytes (s.scratch.child ("private.wav"), "secret");
            test::writeBytes (s.previous.getChildFile ("assets/kick.wav"), "kick");
            test::makeLink (s.previous.getChildFile ("assets/private.wav"), s.scratch.child ("private.wav"));
            // This link leads to the scratch folder, which contains the previous package itself,
            // so following it would go round in a circle.
            test::makeLink (s.previous.getChildFile ("assets/home"), s.scratch.path());
            // Opening a pipe for reading normally blocks until a writer appears, so a copy that
            // tried it would hang instead of failing.
            ASSERT_EQ (::mkfifo (s.previous.getChildFile ("assets/pipe").getFullPathName().toRawUTF8(), 0600), 0);

            StagedPackageWriter writer (s.folder, test::linkFailingWith (linkError));
            // Links and pipes are passed over without making the whole folder fail.
            ASSERT_TRUE (writer.carryFolder (s.previous.getChildFile ("assets"), s.folder.getChildFile ("assets")));
            EXPECT_EQ (test::entryNames (s.folder.getChildFile ("assets")), std::vector<std::string>{"kick.wav"});

            // Nor is a link handed over as a file.
            EXPECT_FALSE (writer.carryFile (s.previous.getChildFile ("assets/private.wav"),
                                            s.folder.getChildFile ("assets/private.wav")));
            EXPECT_FALSE (s.folder.getChildFile ("assets/private.wav").exists());

            // A source that is no real folder carries nothing.
            EXPECT_FALSE (writer.carryFolder (s.previous.getChildFile ("assets/home"), s.folder.getChildFile ("home")));
        }
    }

    TEST (StagedPackageWriter, ANewFileIsWrittenOnceUnderItsNameOrNotAtAll)
    {
        Staging s;
        StagedPackageWriter writer (s.folder, PackageFileSystem::system());
        const auto target = s.folder.getChildFile ("project.json");

        // The producer receives a write function and may call it repeatedly; the pieces are
        // appended in order. Its return value says whether the content is complete.
        ASSERT_TRUE (writer.writeNewFile (target, [] (const FileBytesWriter& write)
                                          { return write ("{", 1) && write ("}", 1); }));
        EXPECT_EQ (test::readBytes (target), "{}");
        EXPECT_EQ (writer.counts().writtenFiles, 1);

        // An existing name, or a link planted there, is never written through.
        EXPECT_FALSE (writer.writeNewFile (target, [] (const FileBytesWriter& write) { return write ("x", 1); }));
        EXPECT_EQ (test::readBytes (target), "{}");
        test::writeBytes (s.scratch.child ("elsewhere.json"), "elsewhere");
        test::makeLink (s.folder.getChildFile ("manifest.json"), s.scratch.child ("elsewhere.json"));
        // Opening this name in the ordinary way would follow the link and overwrite
        // elsewhere.json, outside the staging folder.
        EXPECT_FALSE (writer.writeNewFile (s.folder.getChildFile ("manifest.json"),
                                           [] (const FileBytesWriter& write) { return write ("x", 1); }));
        EXPECT_EQ (test::readBytes (s.scratch.child ("elsewhere.json")), "elsewhere");

        // A producer that gives up, or throws, leaves nothing behind.
        const auto other = s.folder.getChildFile ("other.json");
        // The four bytes are written before the producer returns false, so a partial file has to
        // be removed, not merely left uncreated.
        EXPECT_FALSE (
            writer.writeNewFile (other, [] (const FileBytesWriter& write) { return write ("half", 4) && false; }));
        EXPECT_FALSE (other.exists());
        // The exception must reach the caller unchanged, and the cleanup has to happen on the way
        // out.
        EXPECT_THROW (writer.writeNewFile (other,
                                           [] (const FileBytesWriter& write) -> bool
                                           {
                                               write ("half", 4);
                                               throw std::runtime_error ("out of memory");
                                           }),
                      std::runtime_error);
        EXPECT_FALSE (other.exists());
        // Four attempts have failed since the first file, and none of them may count as written.
        EXPECT_EQ (writer.counts().writtenFiles, 1);
    }

    TEST (StagedPackageWriter, FoldersAreMadeOnlyInsideTheStagingFolder)
    {
        Staging s;
        StagedPackageWriter writer (s.folder, PackageFileSystem::system());

        // One call makes all three levels; neither renders nor mix exists beforehand.
        EXPECT_TRUE (writer.createFolder (s.folder.getChildFile ("renders/mix/stems")));
        EXPECT_TRUE (isRealDirectory (s.folder.getChildFile ("renders/mix/stems")));
        // A sibling of the staging folder in the same scratch folder, so it is refused for its
        // place and not for lack of access.
        EXPECT_FALSE (writer.createFolder (s.scratch.child ("outside")));
        EXPECT_FALSE (s.scratch.child ("outside").exists());
        EXPECT_TRUE (writer.flushFolders());
    }

} // namespace
} // namespace qo::project
