// The cost per reading of the statistics a live run keeps per channel, capability and run rules
// included, as a MUX scan of 42 channels feeds them: once through the whole statistics (the
// channel's lookup, counts, Welford, moving range, marginal band, run rules), once through the
// capability and run-rule update alone. The budget is 2 us a reading.
// Usage: bench_capability [READINGS] [CHANNELS]. Prints figures; never asserts on time.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/numeric_locale.h"
#include "host/run_statistics.h"

namespace {

constexpr double kBudgetMicroseconds = 2.0;

// A reading of channel c: noise, a slow drift and now and then a jump, so that the rules break.
double ReadingOf(long row, int c)
{
    const double noise = static_cast<double>((row * 7919 + c * 104729) % 1000) * 1e-6;
    const double drift = 2e-4 * std::sin(static_cast<double>(row) / 500.0);
    const double jump = row % 997 == 0 ? 3e-3 : 0.0;
    return 1.0 + noise + drift + jump;
}

double MicrosecondsPer(std::chrono::steady_clock::duration spent, double readings)
{
    return std::chrono::duration<double, std::micro>(spent).count() / readings;
}

} // namespace

int main(int argc, char** argv)
{
    const long readings = argc > 1 ? std::atol(argv[1]) : 4200000;
    const int channels = argc > 2 ? std::atoi(argv[2]) : 42;
    if (readings <= 0 || channels < 1 || channels > static_cast<int>(kMaxSteps))
        return 1;
    const long rows = (readings + channels - 1) / channels;
    const double fed = static_cast<double>(rows * channels);
    std::vector<std::string> names;
    for (int c = 0; c < channels; ++c)
        names.push_back(FormatC("CH%02d", c + 1));

    // The whole statistics of a reading, as the live view and the summaries keep them.
    CRunStatistics statistics;
    statistics.SetMarginPercent(10.0);
    for (const std::string& name : names)
        statistics.SetLimits(name, SpecLimits { 0.9995, 1.0015 });
    // The readings are read once beforehand, as the live view's model does before it feeds them.
    std::vector<RecordedValue> recorded(static_cast<size_t>(rows * channels));
    for (size_t i = 0; i < recorded.size(); ++i) {
        recorded[i].Type = RecordedValue::Kind::Number;
        recorded[i].Number
            = ReadingOf(static_cast<long>(i) / channels, static_cast<int>(i % static_cast<size_t>(channels)));
    }
    const std::string pass = "PASS";
    const auto wholeStart = std::chrono::steady_clock::now();
    for (size_t i = 0; i < recorded.size(); ++i)
        statistics.AddReading(names[i % static_cast<size_t>(channels)], recorded[i], pass, true);
    const auto whole = std::chrono::steady_clock::now() - wholeStart;

    // The capability and rule update alone, on the running sums the statistics keep.
    struct Channel {
        double Mean = 0.0, MovingRangeSum = 0.0, Last = 0.0;
        int64_t Count = 0, Marginal = 0, Breaks = 0;
        CRunRules Rules;
    };
    std::vector<Channel> alone(static_cast<size_t>(channels));
    const SpecLimits limits { 0.9995, 1.0015 };
    std::vector<double> values(static_cast<size_t>(rows * channels));
    for (long row = 0; row < rows; ++row)
        for (int c = 0; c < channels; ++c)
            values[static_cast<size_t>(row * channels + c)] = ReadingOf(row, c);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < values.size(); ++i) {
        Channel& channel = alone[i % static_cast<size_t>(channels)];
        const double number = values[i];
        channel.Breaks
            += channel.Rules.Add(number, ControlLimitsOf(channel.Count, channel.Mean, channel.MovingRangeSum)) != 0;
        channel.Marginal += IsMarginal(number, limits, 10.0) ? 1 : 0;
        if (channel.Count > 0)
            channel.MovingRangeSum += std::abs(number - channel.Last);
        channel.Last = number;
        ++channel.Count;
        channel.Mean += (number - channel.Mean) / static_cast<double>(channel.Count);
    }
    const auto update = std::chrono::steady_clock::now() - start;

    int64_t breaks = 0;
    int64_t marginal = 0;
    for (const ChannelStatistics& channel : statistics.Channels()) {
        breaks += static_cast<int64_t>(channel.Breaks.size());
        marginal += channel.Marginal;
    }
    const CapabilityFigures first = statistics.Channels().front().Capability();
    std::printf("channels %d readings %.0f rule_breaks %lld marginal %lld\n", channels, fed,
        static_cast<long long>(breaks), static_cast<long long>(marginal));
    std::printf("CH01 Cp %s Cpk %s Pp %s Ppk %s\n", CapabilityText(first.Cp).c_str(), CapabilityText(first.Cpk).c_str(),
        CapabilityText(first.Pp).c_str(), CapabilityText(first.Ppk).c_str());
    std::printf("us_per_reading_capability_and_rules %.4f\n", MicrosecondsPer(update, fed));
    const double perReading = MicrosecondsPer(whole, fed);
    std::printf("us_per_reading_statistics %.4f budget %.1f ratio %.3f\n", perReading, kBudgetMicroseconds,
        perReading / kBudgetMicroseconds);
    return 0;
}
