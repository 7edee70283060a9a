// Benchmark of the Records window on a large extract: generates a W-2 extract
// with all 63 fields supplied (by default 2,000,000 records, about 1 GB, with
// 3 rejected amounts and 12 negative ones that warn), then measures the
// record index (time, bytes), the window opening on it off screen, every
// record read end to end through the window's model, and the peak resident
// memory of the process after each step. The extract is removed afterwards
// unless OV_BENCH_KEEP_EXTRACT is set.
//
//   QT_QPA_PLATFORM=offscreen records_bench WORK_FOLDER [RECORDS]

#include "app/records_model.h"
#include "app/records_window.h"
#include "conversion/conversion_service.h"
#include "extract/verification/record_index.h"
#include "schema/schema.h"
#include "ui/error_handler.h"

#include "random.h"

#include <QApplication>
#include <QTableView>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

using ov::bench::Random;
constexpr std::uint64_t kSeed = 0x2545F4914F6CDD1Dull;

const char* const kWords[] = {"SMITH", "Garcia", "MAIN ST", "Portland", "OR", "ACME INC", "Box 4", "JR", "CA"};

// A value of type `code` for record `n`, written as payroll programs do.
void AppendValue(char code, std::uint64_t n, Random& r, std::string& out)
{
    char text[32];
    switch (code) {
    case 'c':
        if (r.Below(4) == 0)
            return;
        std::snprintf(text, sizeof text, "%zu.%02zu", r.Below(1500000), r.Below(100));
        out += text;
        return;
    case 'n':
        // Areas below 600: 666 is no area, and would warn.
        std::snprintf(text, sizeof text, "%03zu-%02zu-%04zu", 100 + r.Below(500), 10 + r.Below(89), 1000 + r.Below(8999));
        out += text;
        return;
    case 'u':
        std::snprintf(text, sizeof text, "%02zu", r.Below(100));
        out += text;
        return;
    case 'I':
        out += r.Below(3) == 0 ? "X" : "";
        return;
    default:
        if (r.Below(5) == 0)
            return;
        out += kWords[r.Below(sizeof kWords / sizeof kWords[0])];
        if (r.Below(4) != 0)
            out += " " + std::to_string(n % 1000);
        return;
    }
}

// Writes the extract; returns false when it cannot be written.
bool WriteExtract(const std::string& path, std::uint64_t records, const std::set<std::uint64_t>& rejected,
                  const std::set<std::uint64_t>& negative)
{
    std::vector<std::string> fields;
    ov::GetFormFields(static_cast<unsigned char>(ov::FindFormIndex("W-2")), fields);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    std::string block = "FORM W-2\r\nKEY 063" + std::string(fields.size(), '1') + "\r\n{BEGIN DATA}\r\n";
    Random random{kSeed};
    for (std::uint64_t n = 1; n <= records; ++n) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Field 20, Wages, holds the planted problems.
            if (i == 19 && rejected.count(n) != 0)
                block += "12O.00";
            else if (i == 19 && negative.count(n) != 0)
                block += "-5.00";
            else
                AppendValue(fields[i][0], n, random, block);
            block += "\r\n";
        }
        if (block.size() > (1u << 20)) {
            std::fwrite(block.data(), 1, block.size(), f);
            block.clear();
        }
    }
    block += "{END DATA}\r\n";
    std::fwrite(block.data(), 1, block.size(), f);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: records_bench WORK_FOLDER [RECORDS]\n");
        return 2;
    }
    ov::ui::TApplication application(argc, argv);
    const std::string extract = std::string(argv[1]) + "/W-2_RECORDS.txt";
    const std::uint64_t records = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 2000000;
    std::set<std::uint64_t> rejected = {records / 2, records * 3 / 4, records};
    std::set<std::uint64_t> negative;
    for (std::uint64_t i = 1; i <= 12; ++i)
        negative.insert(records * i / 13);

    auto start = std::chrono::steady_clock::now();
    if (!WriteExtract(extract, records, rejected, negative)) {
        std::perror(extract.c_str());
        return 1;
    }
    std::FILE* f = std::fopen(extract.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const double mb = static_cast<double>(std::ftell(f)) / 1e6;
    std::fclose(f);
    std::printf("extract:  %.0f MB, %llu W-2 records of 63 fields (generated in %.1f s)\n", mb,
                static_cast<unsigned long long>(records), Seconds(start));
    std::printf("peak RSS at start: %.1f MB\n", PeakRssMb());

    const ov::VerifySettings settings = ov::SystemVerifySettings();
    start = std::chrono::steady_clock::now();
    ov::RecordIndex::BuildResult built = ov::RecordIndex::Build(extract, settings);
    const double indexSeconds = Seconds(start);
    if (built.outcome != ov::RecordIndex::Outcome::Built) {
        std::fprintf(stderr, "the extract could not be indexed\n");
        return 1;
    }
    std::printf("index:    %.2f s (%.0f MB/s), %llu records, %zu bytes of index (%.3f bytes a record); "
                "peak RSS %.1f MB\n",
                indexSeconds, mb / indexSeconds, static_cast<unsigned long long>(built.index->RecordCount()),
                built.index->IndexBytes(),
                static_cast<double>(built.index->IndexBytes()) / static_cast<double>(records), PeakRssMb());
    built.index.reset();

    // The run's problems, as the Problems window holds them.
    ov::ProblemHolder problems;
    start = std::chrono::steady_clock::now();
    ov::ReportExtractProblems(extract, settings, problems);
    std::printf("report:   %.2f s for the problem report (%llu errors, %llu warnings); peak RSS %.1f MB\n",
                Seconds(start), static_cast<unsigned long long>(problems.Errors()),
                static_cast<unsigned long long>(problems.Warnings()), PeakRssMb());

    start = std::chrono::steady_clock::now();
    const std::unique_ptr<ov::TfmRecords> window = ov::TfmRecords::Open(extract, settings, &problems, nullptr);
    if (!window)
        return 1;
    window->show();
    QApplication::processEvents();
    std::printf("window:   open and shown in %.2f s; peak RSS %.1f MB\n", Seconds(start), PeakRssMb());

    // Every record read end to end, one screenful of rows at a time, as a
    // user scrolling to the end makes the view ask for them.
    ov::TRecordsModel& model = *window->Model;
    start = std::chrono::steady_clock::now();
    std::uint64_t shownBytes = 0;
    const int columns = model.columnCount();
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < columns; ++column)
            shownBytes += static_cast<std::uint64_t>(
                model.data(model.index(row, column), Qt::DisplayRole).toString().size());
    const double scrollSeconds = Seconds(start);
    std::printf("scroll:   every record through the model in %.2f s (%.0f records/s, %.1f us a record), "
                "%llu records read, %zu kept; peak RSS %.1f MB\n",
                scrollSeconds, static_cast<double>(model.rowCount()) / scrollSeconds,
                scrollSeconds * 1e6 / static_cast<double>(model.rowCount()),
                static_cast<unsigned long long>(model.RecordsRead()), model.CachedRows(), PeakRssMb());
    // Jumps to the far end and back, as a dragged scroll bar does.
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        const int row = static_cast<int>((static_cast<std::uint64_t>(i) * 7919u * 257u) % static_cast<std::uint64_t>(model.rowCount()));
        (void)model.data(model.index(row, 0), Qt::DisplayRole);
    }
    const double jumpSeconds = Seconds(start);
    std::printf("jumps:    1000 rows anywhere in %.3f s (%.2f ms a row)\n", jumpSeconds, jumpSeconds * 1000.0 / 1000);
    window->close();
    // Kept on request, to be looked at in the program.
    if (std::getenv("OV_BENCH_KEEP_EXTRACT") == nullptr)
        std::remove(extract.c_str());
    return shownBytes > 0 ? 0 : 1;
}
