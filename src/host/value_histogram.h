#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The distribution of a channel's readings in a fixed number of fine bins that widen as readings
// arrive outside them, so a run of any length costs the same memory and a single pass: the report's
// histogram and the live view's are both drawn from it.
class CValueHistogram {
public:
    void Add(double value);
    // Forgets every reading (a new run).
    void Clear() { *this = CValueHistogram(); }
    // The readings re-counted into `bins` equal bins over [low, high]; a reading outside it counts
    // in the nearest edge bin.
    [[nodiscard]] std::vector<int64_t> Counts(double low, double high, int bins) const;
    // The same re-counting, by group: calls take(bin, value, count) for every group of readings
    // (see ForEachGroup) with the bin of [0, bins) it falls in.
    template <typename Take> void Rebin(double low, double high, int bins, Take&& take) const
    {
        const int count = std::max(bins, 1);
        const double width = (high - low) / static_cast<double>(count);
        // A fine bin's centre may lie a little beyond the range that holds its readings: the edge
        // bins take it.
        const double last = static_cast<double>(count - 1);
        ForEachGroup([&](double value, int64_t readings) {
            const double bin = width > 0.0 ? (value - low) / width : last / 2.0;
            take(static_cast<int>(std::clamp(std::isnan(bin) ? 0.0 : bin, 0.0, last)), value, readings);
        });
    }
    // Calls take(value, count) for every group of readings: each fine bin that holds any, at its
    // centre, or, before the readings spanned a width, each reading as it came.
    template <typename Take> void ForEachGroup(Take&& take) const
    {
        if (m_width > 0.0) {
            for (size_t i = 0; i < m_bins.size(); ++i)
                if (m_bins[i] != 0)
                    take(m_low + (static_cast<double>(i) + 0.5) * m_width, m_bins[i]);
            return;
        }
        for (const double value : m_seed)
            take(value, int64_t { 1 });
        // A constant channel's readings beyond the first few are counted, not kept.
        if (!m_seed.empty() && m_total > static_cast<int64_t>(m_seed.size()))
            take(m_seed.front(), m_total - static_cast<int64_t>(m_seed.size()));
    }
    [[nodiscard]] int64_t Total() const { return m_total; }
    // The width of one fine bin; 0 while the readings are kept as they came.
    [[nodiscard]] double BinWidth() const { return m_width; }
    // Values held: the fine bins and the first readings; bounded whatever the run's length.
    [[nodiscard]] size_t HeldValues() const { return m_bins.capacity() + m_seed.capacity(); }

private:
    void Start();
    void Place(double value, int64_t count);
    void Widen(double value);

    std::vector<double> m_seed; // the first readings, until they span a width
    std::vector<int64_t> m_bins;
    double m_low = 0.0;
    double m_width = 0.0; // of one bin; 0 until the bins are laid out
    int64_t m_total = 0;
};
