// Runs of ovdm convert ended by SIGKILL, SIGTERM and SIGINT at moments drawn
// from a seed (printed, and taken from OV_INTERRUPT_SEED when set, so that a
// failure can be run again), each followed by a normal run in the same
// folder. Whatever the moment, the import file is the earlier one or the whole
// new one, and once the normal run is over the folder holds the extract and
// the import file and nothing else, hidden or not.
#include "reliability_fixture.h"
#include "support/test_files.h"

#include "platform/registry_store.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

namespace reliability {
namespace {

class Interruption : public ReliabilityTest {};

std::uint32_t Seed()
{
    if (const char* given = std::getenv("OV_INTERRUPT_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

TEST_F(Interruption, AnInterruptedRunLeavesTheEarlierOrTheWholeImportFileAndNothingElse)
{
    // About 0.7 MB of extract and 2 MB of import lines: several of the
    // writer's buffers, so that moments fall while it writes.
    const std::string extractBytes = NecExtract(30000);
    const std::string expectedImport = ReferenceImport(extractBytes, "nec.txt");
    const std::string extract = data + "/nec.txt";
    const std::string import = data + "/2021DM_nec.txt";
    WriteFile(extract, extractBytes);

    // The length of a whole run bounds the moments; a few fall after its end.
    const auto started = std::chrono::steady_clock::now();
    const OvdmResult whole = Run(Convert(extract));
    ASSERT_EQ(whole.exitCode, 0) << Describe(whole);
    const auto runLength =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

    const std::uint32_t seed = Seed();
    std::cout << "interruption seed " << seed << " (OV_INTERRUPT_SEED), a whole run " << runLength.count()
              << " us\n";
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(0, runLength.count() * 11 / 10);
    const int signals[] = {SIGKILL, SIGTERM, SIGINT};
    constexpr int kRuns = 50;
    for (int i = 0; i < kRuns; ++i) {
        const int signal = signals[i % 3];
        const std::chrono::microseconds at(moment(random));
        SCOPED_TRACE("run " + std::to_string(i) + ", seed " + std::to_string(seed) + ": " + strsignal(signal)
                     + " after " + std::to_string(at.count()) + " us");
        const std::string earlier = "earlier import " + std::to_string(i) + "\r\n";
        WriteFile(import, earlier);
        {
            OvdmProcess process(Convert(extract), NextOutputStem());
            std::this_thread::sleep_for(at);
            process.Kill(signal);
            const OvdmResult r = process.Wait();
            // Ended by the signal, or done before it came.
            EXPECT_TRUE(r.signal == signal || r.exitCode == 0) << Describe(r);
        }
        const std::string after = ReadFile(import);
        EXPECT_TRUE(after == earlier || after == expectedImport)
            << "a torn import file of " << after.size() << " bytes";

        const OvdmResult again = Run(Convert(extract));
        ASSERT_EQ(again.exitCode, 0) << Describe(again);
        EXPECT_TRUE(ReadFile(import) == expectedImport);
        EXPECT_EQ(FolderListing(data), "2021DM_nec.txt nec.txt");
        EXPECT_EQ(FolderListing(config + "/ORVANE"), "registry.ini registry.ini.lock");
        EXPECT_EQ(ov::ReadIniString(RegistryFile(), ov::kImportKeyPath, ov::kTextDirectoryValue), data + "/");
        if (HasFailure())
            break;
    }
}

} // namespace
} // namespace reliability
