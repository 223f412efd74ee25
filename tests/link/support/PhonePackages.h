#pragma once

#include "domain/ProjectFactory.h"
#include "project/PortableArchive.h"
#include "project/ProjectPackage.h"
#include "tests/fake-phone/FakePhoneWire.h"

#include <juce_core/juce_core.h>

namespace qo::link::test
{

/**
    The bytes of a portable archive of a new four-group project called `name`, as the phone
    sends a QO Studio project. With `exactSize` the package also carries an asset of noise
    sized so the archive has exactly that many bytes.
*/
inline fakephone::Bytes makeProjectArchive (const juce::String& name, std::size_t exactSize = 0)
{
    const auto scratch =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("phone-package", {}, false);
    const auto package = scratch.getChildFile (name + ".qostudio");
    const auto archive = scratch.getChildFile ("archive.qostudio");
    auto project = domain::makeNewProjectWithFourGroups();
    project.setProjectName (name.toStdString());
    fakephone::Bytes bytes;

    if (project::saveProjectPackage (project, package, {}, {}).succeeded)
    {
        // Noise does not deflate, so the archive grows with the asset nearly byte for byte.
        auto fillerSize = static_cast<std::int64_t> (exactSize);

        for (int attempt = 0; attempt < 40; ++attempt)
        {
            if (exactSize > 0)
            {
                juce::MemoryBlock noise (static_cast<std::size_t> (std::max<std::int64_t> (fillerSize, 0)));
                juce::Random (17).fillBitsRandomly (noise.getData(), noise.getSize());
                package.getChildFile ("assets/filler.bin").replaceWithData (noise.getData(), noise.getSize());
            }

            if (! project::exportProjectArchive (package, archive).succeeded)
                break;

            const auto size = archive.getSize();

            if (exactSize == 0 || size == static_cast<juce::int64> (exactSize))
            {
                juce::MemoryBlock content;
                archive.loadFileAsData (content);
                const auto* first = static_cast<const std::uint8_t*> (content.getData());
                bytes.assign (first, first + content.getSize());
                break;
            }

            fillerSize += static_cast<std::int64_t> (exactSize) - size;
        }
    }

    scratch.deleteRecursively();
    return bytes;
}

/** `size` bytes that show any offset error (byte i is a function of i). */
inline fakephone::Bytes patternedBytes (std::size_t size)
{
    fakephone::Bytes bytes (size);

    for (std::size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<std::uint8_t> ((index * 131 + index / 4093) & 0xffu);

    return bytes;
}

} // namespace qo::link::test
