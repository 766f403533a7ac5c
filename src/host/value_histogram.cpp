#include "host/value_histogram.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kHistogramBins = 1024;
constexpr size_t kSeedReadings = 64;

} // namespace

void CValueHistogram::Add(double value)
{
    ++m_total;
    if (m_width > 0.0) {
        Place(value, 1);
        return;
    }
    // Until the readings span a width the bins cannot be laid out; a constant channel is counted.
    if (m_seed.size() >= kSeedReadings && value == m_seed.front())
        return;
    m_seed.push_back(value);
    if (m_seed.size() < kSeedReadings)
        return;
    const auto [low, high] = std::minmax_element(m_seed.begin(), m_seed.end());
    if (*high > *low)
        Start();
}

void CValueHistogram::Start()
{
    const auto [low, high] = std::minmax_element(m_seed.begin(), m_seed.end());
    const double span = *high - *low;
    // The first readings fill the middle half, so that the next ones rarely widen the bins.
    m_width = 2.0 * span / static_cast<double>(kHistogramBins);
    m_low = *low - span / 2.0;
    m_bins.assign(kHistogramBins, 0);
    for (const double value : m_seed)
        Place(value, 1);
    // The constant readings beyond the seed were counted, not kept.
    const int64_t unkept = m_total - static_cast<int64_t>(m_seed.size());
    if (unkept > 0)
        Place(m_seed.front(), unkept);
    m_seed.clear();
    m_seed.shrink_to_fit();
}

void CValueHistogram::Place(double value, int64_t count)
{
    if (!(value >= m_low && value < m_low + m_width * static_cast<double>(kHistogramBins)))
        Widen(value);
    // Clamped: a reading beyond what a double can widen to lands in the outermost bin.
    const double bin = std::clamp((value - m_low) / m_width, 0.0, static_cast<double>(kHistogramBins - 1));
    m_bins[static_cast<size_t>(bin)] += count;
}

void CValueHistogram::Widen(double value)
{
    // Doubling the width merges neighbouring bins; the range grows towards the reading.
    while (!(value >= m_low && value < m_low + m_width * static_cast<double>(kHistogramBins))
        && std::isfinite(m_width * 2.0)) {
        const bool below = value < m_low;
        std::vector<int64_t> merged(kHistogramBins, 0);
        const size_t offset = below ? kHistogramBins / 2 : 0;
        for (size_t i = 0; i < kHistogramBins; ++i)
            merged[offset + i / 2] += m_bins[i];
        if (below)
            m_low -= m_width * static_cast<double>(kHistogramBins);
        m_width *= 2.0;
        m_bins.swap(merged);
    }
}

std::vector<int64_t> CValueHistogram::Counts(double low, double high, int bins) const
{
    std::vector<int64_t> counts(static_cast<size_t>(std::max(bins, 1)), 0);
    Rebin(low, high, bins, [&](int bin, double, int64_t count) { counts[static_cast<size_t>(bin)] += count; });
    return counts;
}
