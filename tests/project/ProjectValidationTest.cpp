/*
 * Checks which findings validateProject records for projects built in memory, in what order, and
 * whether each is an error or a warning. The tests start from a project that passes or from a
 * nearly empty one, spoil chosen values and compare the whole list, so an extra finding fails as
 * surely as a missing one. The second argument is the package folder: an empty file limits the
 * check to the project's values, while a real folder brings its asset files into it. The insert
 * chain rules are also tested directly through validateInsertChainEntries, which adds to a list
 * owned by the caller.
 */
#include "project/ProjectValidation.h"

#include "domain/InsertEffectState.h"
#include "tests/project/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qo::project
{
namespace
{

    using Findings = std::vector<ProjectValidationProblem>;

    // The second value is the warning flag: false here, and true in warning() below.
    ProjectValidationProblem error (const std::string& text)
    {
        return {text, false};
    }

    ProjectValidationProblem warning()
    {
        return {missingAssetWarningText, true};
    }

    // Everything after the tempo stays empty, so only the id, the name and the tempo can give
    // findings. A project without groups is itself accepted, as the passing tempo cases show.
    domain::Project bareProject (std::string id, std::string name, double tempo)
    {
        return domain::Project (std::move (id), std::move (name), tempo, {}, {}, {}, {}, {}, {}, {}, {});
    }

    // The id replaces the one the factory gave, so that a test can create duplicates or an empty
    // id on purpose.
    domain::InsertEffectState reverb (const std::string& id, bool bypassed = false)
    {
        auto insert = domain::makeInternalInsertEffect (domain::InsertEffectType::reverb);
        insert.id = id;
        insert.bypassed = bypassed;
        return insert;
    }

    // The baseline for the tests that alter this project: a finding here would turn up in their
    // exact lists too.
    TEST (ProjectValidation, ADefaultProjectHasNoFindings)
    {
        EXPECT_TRUE (validateProject (domain::makeNewProjectWithFourGroups(), {}).empty());
    }

    // Validation does not stop at the first error: three bad values give three findings, in the
    // order id, name, tempo.
    TEST (ProjectValidation, EveryFailingCheckIsRecordedInOrder)
    {
        const auto findings = validateProject (bareProject ("", "", 19.5), {});

        const Findings expected{error ("Project id must not be empty."), error ("Project name must not be empty."),
                                error ("Project tempo must be between 20 and 320 BPM.")};
        EXPECT_EQ (findings, expected);
    }

    // NaN needs its own case because every ordered comparison with it is false. A check written as
    // "below 20 or above 320" would let it pass, so the tempo has to be shown to lie inside the
    // range.
    TEST (ProjectValidation, TempoLimitsAreInclusive)
    {
        const struct
        {
            double tempo;
            bool passes;
        } cases[] = {{20.0, true}, {320.0, true}, {19.999, false}, {320.001, false}, {std::nan (""), false}};

        for (const auto& c : cases)
            EXPECT_EQ (validateProject (bareProject ("id", "name", c.tempo), {}).empty(), c.passes) << c.tempo;
    }

    TEST (ProjectValidation, SampleAssetPathsMustStayUnderAssets)
    {
        struct Case
        {
            std::string assetId;
            std::string path;
            Findings expected;
        };

        const auto pathError = error ("Audio sample source asset path must be package-relative under assets/.");
        // The first two cases mark the shortest path: two characters after assets/ pass and one
        // does not. Two dots in a row are refused anywhere, even inside a file name such as
        // loop..wav, and a backslash does not stand in for the slash. The last case breaks two
        // rules and gets both findings, the id first.
        const Case cases[] = {
            {"id", "assets/ab", {}},
            {"id", "assets/a", {pathError}},
            {"id", "assets/loop..wav", {pathError}},
            {"id", "assets/../../etc/passwd", {pathError}},
            {"id", "assets\\kick.wav", {pathError}},
            {"id", "/home/user/kick.wav", {pathError}},
            {"", "samples/x.wav", {error ("Audio sample source asset id must not be empty."), pathError}},
        };

        for (const auto& c : cases)
            EXPECT_EQ (validateProject (test::projectWithSample (test::makeSample (c.assetId, c.path)), {}), c.expected)
                << c.path;
    }

    // One project, three answers: a warning with an empty package folder, nothing when no package
    // is given, and nothing again once the file exists.
    TEST (ProjectValidation, AMissingAssetFileIsAWarningOnlyWhenAPackageIsGiven)
    {
        test::ScratchFolder scratch;
        const auto project = test::projectWithSample (test::makeSample ("kick", "assets/kick.wav"));

        EXPECT_EQ (validateProject (project, scratch.path()), Findings{warning()});
        EXPECT_TRUE (validateProject (project, {}).empty());

        test::writeBytes (scratch.child ("assets/kick.wav"), "k");
        EXPECT_TRUE (validateProject (project, scratch.path()).empty());
    }

    TEST (ProjectValidation, AnAssetLinkingOutOfThePackageIsAnError)
    {
        test::ScratchFolder scratch;
        const auto package = scratch.child ("Beat.qostudio");
        package.getChildFile ("assets").createDirectory();
        test::writeBytes (scratch.child ("private.txt"), "secret");
        test::makeLink (package.getChildFile ("assets/kick.wav"), scratch.child ("private.txt"));
        // This link leads to a file that does not exist. It must still be reported as leading
        // outside, so a check that only asks whether the asset exists, and calls it missing, is
        // not enough.
        test::makeLink (package.getChildFile ("assets/gone.wav"), scratch.child ("nowhere.txt"));

        const auto outside = error ("Audio sample asset must not lead outside the project package.");
        EXPECT_EQ (validateProject (test::projectWithSample (test::makeSample ("kick", "assets/kick.wav")), package),
                   Findings{outside});
        EXPECT_EQ (validateProject (test::projectWithSample (test::makeSample ("gone", "assets/gone.wav")), package),
                   Findings{outside});
    }

    TEST (ProjectValidation, SampleMetadataAndPlaybackAreChecked)
    {
        auto sample = test::makeSample ("kick", "assets/kick.wav");
        sample.metadata.lengthInSamples = -1;
        // Each value lies between 0 and 1, but the region starts at 0.8 and ends at 0.2, so it is
        // their order that makes the playback settings invalid.
        sample.playback.region.startNormalized = 0.8;
        sample.playback.region.endNormalized = 0.2;

        const Findings expected{error ("Audio sample metadata must not contain negative values."),
                                error ("Audio sample playback settings are invalid.")};
        EXPECT_EQ (validateProject (test::projectWithSample (sample), {}), expected);
    }

    TEST (ProjectValidation, ADuplicatePadIdIsReportedOnceForTheLaterPad)
    {
        auto project = domain::makeNewProjectWithFourGroups();
        // Repeats the id of the first group's first pad inside the third group, which shows that
        // ids are compared across groups. Slot 1 is kept so that no slot finding joins the
        // expected one.
        project.groups()[2].padTracks()[0] =
            domain::makeEmptyPadTrack (domain::PadTrackId ("pad-track-1-1"), 1, "EMPTY");

        EXPECT_EQ (validateProject (project, {}), Findings{error ("Pad Track id must be globally unique.")});
    }

    TEST (ProjectValidation, PadSlotsMustBeInRangeAndUniqueInTheirGroup)
    {
        auto project = domain::makeNewProjectWithFourGroups();
        auto& pads = project.groups()[0].padTracks();
        // The first pad keeps slot 1. The second has 17 and is out of range; the third has 17 too,
        // so it is out of range and also a duplicate; the fourth repeats slot 1. That gives range,
        // range, unique, unique: a slot outside the range still takes part in the duplicate check.
        pads[1] = domain::makeEmptyPadTrack (domain::PadTrackId ("pad-track-1-2"), 17, "EMPTY");
        pads[2] = domain::makeEmptyPadTrack (domain::PadTrackId ("pad-track-1-3"), 17, "EMPTY");
        pads[3] = domain::makeEmptyPadTrack (domain::PadTrackId ("pad-track-1-4"), 1, "EMPTY");

        const Findings expected{error ("Pad Track slot index must be 1 through 16."),
                                error ("Pad Track slot index must be 1 through 16."),
                                error ("Pad Track slot index must be unique inside its Group."),
                                error ("Pad Track slot index must be unique inside its Group.")};
        EXPECT_EQ (validateProject (project, {}), expected);
    }

    TEST (ProjectValidation, AudioTrackIdsNamesAndMixes)
    {
        domain::MixState loud;
        loud.levelDecibels = 20.0;

        auto project = domain::makeNewProjectWithFourGroups();
        // The first track fails for id 0 and the second passes. The third repeats id 5, has no
        // name and is set to 20 dB, so it gives three findings by itself, in that order.
        project.addAudioTrack (domain::AudioTrack (0, "ZERO", {}, {}, {}, {}, domain::AudioTrackKind::audio, {}, {}));
        project.addAudioTrack (domain::AudioTrack (5, "FIVE", {}, {}, {}, {}, domain::AudioTrackKind::audio, {}, {}));
        project.addAudioTrack (domain::AudioTrack (5, "", loud, {}, {}, {}, domain::AudioTrackKind::audio, {}, {}));

        const Findings expected{error ("Audio Track id must not be zero."), error ("Audio Track id must be unique."),
                                error ("Audio Track name must not be empty."),
                                error ("Audio Track mix state is outside safe bounds.")};
        EXPECT_EQ (validateProject (project, {}), expected);
    }

    TEST (ProjectValidation, ChainsReportAnInvalidEffectOrEachDuplicateId)
    {
        auto invalid = reverb ("a");
        invalid.params[0] = 2.0f;

        struct Case
        {
            domain::InsertChain chain;
            Findings expected;
        };

        // Three equal ids give two findings, one for each repeat. An invalid effect gives a single
        // finding and ends the check: the third chain also repeats "a", yet no duplicate is
        // reported. An empty id makes the effect itself invalid.
        const Case cases[] = {
            {{reverb ("a"), reverb ("b")}, {}},
            {{reverb ("a"), reverb ("a"), reverb ("a")},
             {error ("Group insert ids must be unique."), error ("Group insert ids must be unique.")}},
            {{invalid, reverb ("a")}, {error ("Group insert chain contains an invalid effect.")}},
            {{reverb ("")}, {error ("Group insert chain contains an invalid effect.")}},
        };

        for (const auto& c : cases)
        {
            // A fresh list for each case, because the function appends to what it is given. The
            // text "Group" becomes the start of the messages.
            Findings findings;
            validateInsertChainEntries (c.chain, "Group", findings);
            EXPECT_EQ (findings, c.expected);
        }
    }

    TEST (ProjectValidation, MoreThanThirtyTwoActiveInsertsFail)
    {
        // Builds a project whose first inserts are active and the rest bypassed, then returns its
        // findings.
        const auto withInserts = [] (int active, int bypassed)
        {
            auto project = domain::makeNewProjectWithFourGroups();

            for (int i = 0; i < active + bypassed; ++i)
            {
                // Deals the inserts out to the four groups in turn, so 33 become 9, 8, 8 and 8. No
                // single chain comes near 32, which shows that the limit counts the whole project.
                auto& group = project.groups()[(size_t)(i % 4)];
                auto chain = group.insertChain();
                chain.push_back (reverb ("insert-" + std::to_string (i), i >= active));
                EXPECT_TRUE (group.setInsertChain (chain));
            }

            return validateProject (project, {});
        };

        // 72 inserts pass because the 40 bypassed ones do not count; a single active one above 32
        // is enough to fail.
        EXPECT_TRUE (withInserts (32, 40).empty());
        EXPECT_EQ (withInserts (33, 0), Findings{error ("Project must not use more than 32 active insert effects.")});
    }

    TEST (ProjectValidation, SongAudioAssetPathsObeyTheSameRule)
    {
        auto project = domain::makeNewProjectWithFourGroups();
        project.setSequencerStateJson (R"({"Arrangement":{"AudioAssets":[
        {"audioAssetId":1,"asset":{"packageRelativeAssetPath":"assets/../../home/user/.ssh/id_rsa"}},
        {"audioAssetId":2,"asset":{"packageRelativeAssetPath":"assets/take.wav"}},
        {"audioAssetId":3,"asset":{"packageRelativeAssetPath":""}},
        {"audioAssetId":4}, 7]}})");

        // Only the first entry is reported. An empty path, an entry without an asset and a bare
        // number are passed over, and take.wav is not looked for on disk because no package is
        // given.
        EXPECT_EQ (validateProject (project, {}),
                   Findings{error ("Song audio asset path must be package-relative under assets/.")});

        // A state that cannot be parsed has no asset paths to judge, so it gives no finding.
        project.setSequencerStateJson ("not json at all");
        EXPECT_TRUE (validateProject (project, {}).empty());
    }

} // namespace
} // namespace qo::project
