/*
 * Keeps one channel's trend data bounded. AddReading counts over-range and not-measured values
 * apart and passes numbers to AddValue. AddValue and AddGap append to the exact deque, and once it
 * holds more than ExactPoints the oldest point goes to Fold. Fold grows the newest bucket until it
 * holds m_pointsPerBucket readings; otherwise it opens a new bucket, first calling MergePairs when
 * MaxBuckets are already in use. Plot copies the buckets, the points and the limit lines.
 */
#include "host/trend_series.h"

#include <algorithm>
#include <cmath>

namespace {

TrendBucket Merged(const TrendBucket& older, const TrendBucket& newer)
{
    return { older.Start, newer.End, std::min(older.Minimum, newer.Minimum), std::max(older.Maximum, newer.Maximum),
        older.Count + newer.Count, older.AnyFailed || newer.AnyFailed,
        std::max(older.MaxMovingRange, newer.MaxMovingRange) };
}

} // namespace

CTrendSeries::CTrendSeries(TrendLimits limits)
    : m_limits(limits)
{
    // Pairwise merging needs two buckets to halve.
    m_limits.MaxBuckets = std::max<size_t>(m_limits.MaxBuckets, 2);
    m_buckets.reserve(m_limits.MaxBuckets);
}

void CTrendSeries::AddReading(double time, const RecordedValue& value, bool failed)
{
    switch (value.Type) {
    case RecordedValue::Kind::OverRange:
        ++m_overRange;
        return;
    case RecordedValue::Kind::NotMeasured:
        ++m_notMeasured;
        return;
    case RecordedValue::Kind::Number:
        AddValue(time, value.Number, failed);
        return;
    }
}

void CTrendSeries::AddValue(double time, double value, bool failed)
{
    ++m_plotted;
    m_points.push_back({ time, value, failed });
    if (m_points.size() <= m_limits.ExactPoints)
        return;
    Fold(m_points.front());
    m_points.pop_front();
}

void CTrendSeries::AddGap(double time)
{
    if (m_points.empty() || std::isnan(m_points.back().Value))
        return; // nothing to break
    m_points.push_back({ time, std::nan(""), false });
    if (m_points.size() <= m_limits.ExactPoints)
        return;
    Fold(m_points.front());
    m_points.pop_front();
}

void CTrendSeries::Fold(const TrendPoint& point)
{
    // A gap point folds into nothing, because buckets keep only their min and max, so the break is
    // lost. The next reading's moving range is then taken against the reading before the gap.
    if (std::isnan(point.Value))
        return;
    // The first reading ever folded has no predecessor, so its moving range is 0.
    const double movingRange = m_lastFolded ? std::abs(point.Value - *m_lastFolded) : 0.0;
    m_lastFolded = point.Value;
    if (!m_buckets.empty() && m_buckets.back().Count < m_pointsPerBucket) {
        TrendBucket& bucket = m_buckets.back();
        bucket.MaxMovingRange = std::max(bucket.MaxMovingRange, movingRange);
        bucket.End = point.Time;
        bucket.Minimum = std::min(bucket.Minimum, point.Value);
        bucket.Maximum = std::max(bucket.Maximum, point.Value);
        ++bucket.Count;
        bucket.AnyFailed = bucket.AnyFailed || point.Failed;
        return;
    }
    // With MaxBuckets 4, four one-reading buckets are full after four folds. The fifth reading
    // merges them into two buckets of two readings each (m_pointsPerBucket becomes 2), then opens
    // a third bucket.
    if (m_buckets.size() >= m_limits.MaxBuckets)
        MergePairs();
    m_buckets.push_back({ point.Time, point.Time, point.Value, point.Value, 1, point.Failed, movingRange });
}

void CTrendSeries::MergePairs()
{
    // Only ever called with every bucket full, so each merged bucket is full at twice the size and
    // the buckets stay equally wide; an odd last bucket stays as it is and is filled up next.
    size_t kept = 0;
    for (size_t i = 0; i < m_buckets.size(); i += 2) {
        m_buckets[kept++] = i + 1 < m_buckets.size() ? Merged(m_buckets[i], m_buckets[i + 1]) : m_buckets[i];
    }
    m_buckets.resize(kept);
    m_pointsPerBucket *= 2;
}

void CTrendSeries::Clear()
{
    m_points.clear();
    m_buckets.clear();
    // Back to one reading per bucket, so a new run starts at full resolution.
    m_pointsPerBucket = 1;
    m_lastFolded.reset();
    m_plotted = 0;
    m_overRange = 0;
    m_notMeasured = 0;
}

TrendPlot CTrendSeries::Plot() const
{
    return { m_buckets, { m_points.begin(), m_points.end() }, m_upper, m_lower };
}
