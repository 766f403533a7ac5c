/*
 * Tests the static conversions of CProcessData between the instrument's value text, an integer
 * internal count and the fixed-width strings of the settings pages. Each case is checked per model
 * group, low-power and accuracy options, and scaling factor. The Context helper builds a
 * RangeContext from a model code and three options, and a factor of zero means scaling off. The
 * central case formats a count in every range row and scaling factor, under the C locale and a
 * comma-decimal locale. It then requires TextToInternal to read the shown text back to exactly
 * that count.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "acquisition/process_data.h"
#include "base/numeric_locale.h"

namespace {

#ifdef _WIN32
constexpr bool kHasPosixLocales = false;
#else
constexpr bool kHasPosixLocales = true;
#endif

// ScalingOn follows from the factor, so passing 0 both turns scaling off and leaves ScalingA at 0.
RangeContext Context(int32_t model, bool lowPower = false, bool accurate = false, double scaling = 0)
{
    RangeContext context;
    context.ModelCode = model;
    context.LowPower = lowPower;
    context.HighAccuracy100M = accurate;
    context.ScalingOn = scaling != 0;
    context.ScalingA = scaling;
    return context;
}

// Takes the character after "%0" as a single digit, so it reads widths 0 to 9 only; "%07.4f" gives
// 7.
int WidthOf(const std::string& format)
{
    return format[2] - '0';
}

} // namespace

TEST(ProcessData, RangeNamesUnitsAndFormatsPerGroup)
{
    EXPECT_EQ(CProcessData::RangeName(Context(144), 12), "1000M");
    // The same index names "?" once the accuracy option is set, and model 8 below names "?" at
    // index 12 as well.
    EXPECT_EQ(CProcessData::RangeName(Context(144, false, true), 12), "?");
    EXPECT_EQ(CProcessData::RangeName(Context(8), 0), "10m");
    EXPECT_EQ(CProcessData::RangeName(Context(8), 12), "?");
    EXPECT_EQ(CProcessData::RangeName(Context(8, true), 0), "1000m");
    EXPECT_EQ(CProcessData::RangeName(Context(2048, true), 0), "1000u"); // no low power on the VX6208
    EXPECT_EQ(CProcessData::RangeUnit(Context(160), 0), "u\xCE\xA9");
    EXPECT_EQ(CProcessData::RangeUnit(Context(8), 11), "M\xCE\xA9");
    EXPECT_EQ(CProcessData::RangeUnit(Context(8, true), 1), "\xCE\xA9");
    EXPECT_EQ(CProcessData::ValueFormat(Context(8), 0), "%07.4f");
    EXPECT_EQ(CProcessData::ValueFormat(Context(144), 0), "%07.2f");
    // Index -1 falls back to the plain "%f", which the round-trip test below refuses for every row
    // it walks.
    EXPECT_EQ(CProcessData::ValueFormat(Context(8), -1), "%f");
    EXPECT_EQ(CProcessData::FineFormat(Context(8), 10), "%08.4f");
    EXPECT_EQ(CProcessData::FineFormat(Context(8, false, true), 10), "%09.5f");
    EXPECT_EQ(CProcessData::FineFormat(Context(144), 12), "%08.3f");
    EXPECT_EQ(CProcessData::ZeroAdjDivisor(Context(8), 0), 10000000);
    EXPECT_EQ(CProcessData::ZeroAdjDivisor(Context(144), 0), 100000);
    EXPECT_EQ(CProcessData::ZeroAdjDivisor(Context(8, true), 1), 1000000);
    EXPECT_EQ(CProcessData::ZeroAdjDivisor(Context(8), 10), 1000000);
}

TEST(ProcessData, TextToInternalScalesAndClips)
{
    EXPECT_EQ(CProcessData::TextToInternal(Context(8), 0, "10.0000"), 10000000);
    EXPECT_EQ(CProcessData::TextToInternal(Context(8), 0, "0"), 0);
    // Clipped results come back as kInternalLimit rather than a wrapped or negative count. This
    // holds for an overlong text, a negative value, and the factors 5000 and 0.0001, which
    // ScalingColumn below maps to -1.
    EXPECT_EQ(CProcessData::TextToInternal(Context(8), 11, "9999999999999"), CProcessData::kInternalLimit);
    EXPECT_EQ(CProcessData::TextToInternal(Context(8), 0, "-1.0000"), CProcessData::kInternalLimit);
    EXPECT_EQ(CProcessData::TextToInternal(Context(8, false, false, 5000), 0, "1.0"), CProcessData::kInternalLimit);
    EXPECT_EQ(CProcessData::TextToInternal(Context(8, false, false, 0.0001), 0, "1.0"), CProcessData::kInternalLimit);
    EXPECT_EQ(CProcessData::TextToInternal(Context(144), 0, "1.00"), 1000);
    EXPECT_EQ(CProcessData::TextToInternal(Context(8, true), 0, "1.00"), 1000000);
}

TEST(ProcessData, ClipToWidthKeepsTheTailAsNines)
{
    // A text wider than the limit keeps its length with each digit turned to 9 and the point in
    // place; a text within the width comes back unchanged.
    EXPECT_EQ(CProcessData::ClipToWidth("12345.67", 7), "9999.99");
    EXPECT_EQ(CProcessData::ClipToWidth("1234.56", 7), "1234.56");
    EXPECT_EQ(CProcessData::ClipToWidth("-9.5", 7), "-9.5");
}

TEST(ProcessData, ScalingColumnsFollowTheFactorDecade)
{
    // Factors map by decade to columns 0 to 6, with 1.0 in column 3; 0.0001 and 2000 fall outside
    // and give -1.
    EXPECT_EQ(CProcessData::ScalingColumn(0.0001), -1);
    EXPECT_EQ(CProcessData::ScalingColumn(0.0002), 0);
    EXPECT_EQ(CProcessData::ScalingColumn(1.0), 3);
    EXPECT_EQ(CProcessData::ScalingColumn(1999.99), 6);
    EXPECT_EQ(CProcessData::ScalingColumn(2000), -1);
    EXPECT_EQ(CProcessData::ValueWidth(Context(144, false, false, 0.0005), 0), 5);
    EXPECT_EQ(CProcessData::ValueWidth(Context(8, false, false, 5000), 0), 7);
    EXPECT_EQ(CProcessData::UnitLabel(Context(8, false, false, 1.0), 6), "k\xCE\xA9");
}

// A value shown in any range and scaling column, read back, is the count it was shown from.
TEST(ProcessData, ShownValuesConvertBackToTheSameCount)
{
    // Zero means scaling off; the others step one decade each from 0.0005 up to 500.
    const double factors[] = { 0, 0.0005, 0.005, 0.05, 0.5, 5, 50, 500 };
    struct GroupCase {
        int32_t Model;
        bool LowPower;
        int Rows;
    };
    // Rows is how many range indexes the group has; each index below it must yield a fixed
    // "%0W.Df" format.
    const GroupCase groups[] = { { 8, true, 4 }, { 144, false, 13 }, { 8, false, 12 } };
    // A comma locale by its POSIX name (scripts/bootstrap makes it) or its Windows name.
    for (const char* locale : { "C", kHasPosixLocales ? "de_DE.UTF-8" : "German_Germany.1252" }) {
        // The conversions must not depend on the operator's locale.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        for (const GroupCase& group : groups) {
            for (const double factor : factors) {
                const RangeContext context = Context(group.Model, group.LowPower, false, factor);
                for (int index = 0; index < group.Rows; ++index) {
                    const std::string format = CProcessData::ValueFormat(context, index);
                    ASSERT_NE(format, "%f") << group.Model << " " << index << " " << factor;
                    const int width = WidthOf(format);
                    // The format has the shape "%0W.Df", so the fifth character holds the
                    // decimals; "%07.4f" gives width 7 and 4 decimals.
                    const int decimals = format[4] - '0';
                    // A count with as many digits as the field shows, on the range's count step.
                    std::string digitText = std::string("123456789").substr(0, static_cast<size_t>(width - 1));
                    // Reads the text 10^D (with D = 4, "10000") and divides by 10^D, giving the
                    // count of one whole unit through TextToInternal itself, so scaling is
                    // included.
                    const int64_t shownStep
                        = CProcessData::TextToInternal(context, index, "1" + std::string(decimals, '0'))
                        / static_cast<int64_t>(std::pow(10, decimals));
                    // The count is rounded down onto this step below, so the value shown from it
                    // can be read back exactly.
                    const int64_t step = CProcessData::CountStep(context, index);
                    int64_t count = 0;
                    for (;;) {
                        // The product is taken in 128 bits because the digits times the step can
                        // pass the 64-bit range before the limit check; each erased leading digit
                        // divides the product by about ten until it fits.
                        const __int128 wanted = static_cast<__int128>(std::stoll(digitText)) * shownStep;
                        if (wanted <= CProcessData::kInternalLimit) {
                            count = static_cast<int64_t>(wanted) / step * step;
                            break;
                        }
                        digitText.erase(0, 1); // the largest ranges cannot show every digit within the limit
                    }
                    // The text is made as the settings pages make it: the value plus the range's
                    // rounding increment, printed with FormatC under the locale set above.
                    const double value = CProcessData::InternalToValue(context, index, count);
                    const std::string shown
                        = FormatC(format.c_str(), value + CProcessData::RoundingIncrement(context, index));
                    EXPECT_EQ(CProcessData::TextToInternal(context, index, shown), count)
                        << "model " << group.Model << " lp " << group.LowPower << " index " << index << " factor "
                        << factor << " shown " << shown;
                }
            }
        }
    }
    // Restores the C locale so later tests do not run under the comma locale.
    std::setlocale(LC_ALL, "C");
}

TEST(ProcessData, DisplaysOfTheSettingsPagesRoundTheirLastDigit)
{
    CProcessData process;
    EXPECT_EQ(process.Data.ModelCode, 0);
    MeasCondition condition;
    InitMeasCondition(condition, 8);
    // ContextOf builds the context from a condition that InitMeasCondition filled for model 8.
    const RangeContext context = CProcessData::ContextOf(condition, 8);
    // 0.1 as a double is a hair below 0.1: the increment keeps the last digit.
    EXPECT_EQ(CProcessData::ReformatValue(context, 1, "0.1"), "000.100");
    EXPECT_EQ(CProcessData::ReformatValue(context, 0, "1.23456"), "01.2346");
    EXPECT_EQ(CProcessData::FormatThreeDecimals("2.3"), "02.300");
    // Rounding carries into the integer part, so 99.9995 becomes "100.000", one character wider
    // than "02.300".
    EXPECT_EQ(CProcessData::FormatThreeDecimals("99.9995"), "100.000");
    // The count 12345678 gives 12.3456 and not the rounded 12.3457.
    EXPECT_NEAR(CProcessData::InternalToValue(context, 0, 12345678), 12.3456, 1e-9); // below the last digit cut off
    EXPECT_EQ(CProcessData::UnitLabel(context, 4), "\xCE\xA9");
}
