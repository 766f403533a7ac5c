#include "host/run_request.h"

#include <algorithm>
#include <cmath>

double UsedIntervalSec(double seconds)
{
    return std::floor(std::clamp(seconds, 0.0, kMaxIntervalSec) * 10.0 + 1e-9) / 10.0;
}

RunRequest NormalisedRunRequest(RunRequest request)
{
    if (std::isfinite(request.IntervalSec))
        request.IntervalSec = UsedIntervalSec(request.IntervalSec);
    request.Count = std::max(request.Count, 1);
    return request;
}

std::string RunRequestRefusal(const RunRequest& request)
{
    const bool noFile
        = request.FilePath.empty() && (request.Destination == SaveTarget::File || request.WorkbookPath.empty());
    if (noFile)
        return kNoResultFile;
    // Clamping cannot make a number of what is none: the worker would wait for ever, or not at all.
    if (!std::isfinite(request.IntervalSec))
        return kIntervalNotANumber;
    if (request.ChannelNo < 1 || request.ChannelNo > 42)
        return kChannelOutOfRange;
    return {};
}
