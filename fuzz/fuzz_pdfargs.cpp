// corvallo-pdf's command line: any list of arguments is either refused with a message or gives
// options within the ranges the tool promises, and the same arguments always give the same
// result.
#include "check.h"
#include "slips/pdftool.h"
#include "slips/printlimits.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

namespace pdftool = slips::pdftool;

// Mostly the tool's own words, so that the fuzzer reaches every option with odd values.
QString argument(FuzzedDataProvider &in)
{
    static const char *const words[] = {
        "--layout", "boll2",   "boll3",   "bollA4",  "--slip",  "--csv",        "--copies",
        "--paper",  "plain",   "form",    "--comma", "--font-size", "--reason-width", "--top",
        "--left",   "--bottom", "-o",     "--output", "-h",     "--help",       "0",
        "1",        "9999",    "10000",   "-1",      "5,5",     "5.25",         "160",
        "999",      "10,5",    "129",     "130",     "out.pdf", "",             "--",
        "--calibration", "--strict"};
    if (in.ConsumeProbability<float>() < 0.8f)
        return QString::fromLatin1(in.PickValueInArray(words));
    return fuzz::latin1(in.ConsumeRandomLengthString(12));
}

bool sameOptions(const pdftool::Options &a, const pdftool::Options &b)
{
    return a.layout == b.layout && a.slipFile == b.slipFile && a.csvFile == b.csvFile &&
           a.copies == b.copies && a.plainPaper == b.plainPaper && a.comma == b.comma &&
           a.fontSize == b.fontSize && a.reasonWidth == b.reasonWidth && a.top == b.top &&
           a.left == b.left && a.bottom == b.bottom && a.calibration == b.calibration && a.strict == b.strict &&
           a.output == b.output;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    QStringList args;
    const int count = in.ConsumeIntegralInRange(0, 16);
    for (int i = 0; i < count; ++i)
        args << argument(in);

    const pdftool::Parsed parsed = pdftool::parseArguments(args);
    const pdftool::Parsed again = pdftool::parseArguments(args);
    FUZZ_CHECK(parsed.help == again.help && parsed.error == again.error);
    FUZZ_CHECK(sameOptions(parsed.options, again.options));

    const bool asksHelp = args.contains(QLatin1String("-h")) || args.contains(QLatin1String("--help"));
    if (parsed.help) {
        FUZZ_CHECK(asksHelp);
        FUZZ_CHECK(parsed.error.isEmpty());
        return 0;
    }
    if (!parsed.error.isEmpty())
        return 0;

    // Accepted: everything the tool needs is there and within its ranges.
    const pdftool::Options &o = parsed.options;
    FUZZ_CHECK(o.layout == QLatin1String("boll2") || o.layout == QLatin1String("boll3") ||
               o.layout == QLatin1String("bollA4"));
    // One input file, or none for the calibration sheet (one slip, no copies, upper half).
    if (o.calibration)
        FUZZ_CHECK(args.contains(QLatin1String("--calibration")) && o.slipFile.isEmpty()
                   && o.csvFile.isEmpty() && o.copies == 1 && !o.bottom);
    else
        FUZZ_CHECK(o.slipFile.isEmpty() != o.csvFile.isEmpty());
    FUZZ_CHECK(!o.output.isEmpty());
    FUZZ_CHECK(o.copies >= 1 && o.copies <= 9999);
    FUZZ_CHECK(slips::fontSizeInRange(o.fontSize));
    FUZZ_CHECK(o.reasonWidth >= 160 && o.reasonWidth <= 999);
    // The margins the print-settings window accepts for the layout.
    FUZZ_CHECK(!o.top || slips::marginInRange(o.layout, slips::MarginSide::Top, *o.top));
    FUZZ_CHECK(!o.left || slips::marginInRange(o.layout, slips::MarginSide::Left, *o.left));
    if (o.comma)
        FUZZ_CHECK(args.contains(QLatin1String("--comma")));
    if (o.bottom)
        FUZZ_CHECK(args.contains(QLatin1String("--bottom")));
    if (o.strict)
        FUZZ_CHECK(args.contains(QLatin1String("--strict")));
    // Every text taken is one of the arguments, whole.
    FUZZ_CHECK(args.contains(o.layout) && args.contains(o.output));
    if (!o.calibration)
        FUZZ_CHECK(args.contains(o.slipFile.isEmpty() ? o.csvFile : o.slipFile));
    return 0;
}
