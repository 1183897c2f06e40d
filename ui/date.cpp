/*
 * Computes Gregorian weekdays and month lengths and turns Gregorian dates into Chinese calendar
 * texts, from constant tables and with no state kept between calls. Lunar dates go through
 * toLunar, which counts the days since the lunar new year and then walks the month lengths packed
 * in nLunarData. The two functions that give lunar texts call it first and return an empty string
 * when it fails. Strings are stored as source text and translated when they are returned.
 */
#include "ui/date.h"

#include <QtGlobal>

// These are common-year values; the code that uses them adds the leap day itself for dates after
// February.
const int Date::monthAdd[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// 130 is 30 January 1968; 210, the seventh entry of the 2018 row, is 10 February 2024. Both lunar
// tables are sized by kLunarYears, so a year added to only one of them leaves a zero entry in the
// other.
const int Date::springFestival[kLunarYears] = {
    130, 217, 206, 127, 215, 203, 123, 211, 131, 218, // 1968
    207, 128, 216, 205, 125, 213, 202, 220, 209, 129, // 1978
    217, 206, 127, 215, 204, 123, 210, 131, 219, 207, // 1988
    128, 216, 205, 124, 212, 201, 122, 209, 129, 218, // 1998
    207, 126, 214, 203, 123, 210, 131, 219, 208, 128, // 2008
    216, 205, 125, 212, 201, 122, 210, 129, 217, 206, // 2018
    126, 213, 203, 123, 211, 131, 219, 208, 128, 215, // 2028
    204, 124, 212,                                    // 2038
};

// For 2023 the entry 0x209B5 holds leap month 2 and the 13 month bits 0100110110101: 29 days, 30,
// then 29 for the leap month, and so on. They add up to 384 days, the distance from 22 January
// 2023 to the next new year on 10 February 2024; a changed entry must keep such a sum.
const int Date::nLunarData[kLunarYears] = {
    0x70B55, 0x56A, 0x96D, 0x5095D, 0x4AD, 0xA4D, 0x41A4D, 0xD25, 0x81AA5, 0xB54, // 1968
    0xB6A, 0x612DA, 0x95B, 0x49B, 0x41497, 0xA4B, 0xA164B, 0x6A5, 0x6D4, 0x615B4, // 1978
    0xAB6, 0x957, 0x5092F, 0x497, 0x64B, 0x30D4A, 0xEA5, 0x80D65, 0x5AC, 0xAB6,   // 1988
    0x5126D, 0x92E, 0xC96, 0x41A95, 0xD4A, 0xDA5, 0x20B55, 0x56A, 0x7155B, 0x25D, // 1998
    0x92D, 0x5192B, 0xA95, 0xB4A, 0x416AA, 0xAD5, 0x90AB5, 0x4BA, 0xA5B, 0x60A57, // 2008
    0x52B, 0xA93, 0x40E95, 0x6AA, 0xAD5, 0x209B5, 0x4B6, 0x614AE, 0xA4E, 0xD26,   // 2018
    0x51D26, 0xD53, 0x5AA, 0x30D6A, 0x96D, 0xB095D, 0x4AD, 0xA4D, 0x61A4B, 0xD25, // 2028
    0xD52, 0x51B54, 0xB5A,                                                        // 2038
};

// Index 0 is a filler, so a lunar day from 1 to 30 is its own index. QT_TRANSLATE_NOOP only marks
// the text for extraction; tr translates it at the point of use.
const char *const Date::dayName[31] = {
    "*",
    QT_TRANSLATE_NOOP("Date", "初一"), QT_TRANSLATE_NOOP("Date", "初二"),
    QT_TRANSLATE_NOOP("Date", "初三"), QT_TRANSLATE_NOOP("Date", "初四"),
    QT_TRANSLATE_NOOP("Date", "初五"), QT_TRANSLATE_NOOP("Date", "初六"),
    QT_TRANSLATE_NOOP("Date", "初七"), QT_TRANSLATE_NOOP("Date", "初八"),
    QT_TRANSLATE_NOOP("Date", "初九"), QT_TRANSLATE_NOOP("Date", "初十"),
    QT_TRANSLATE_NOOP("Date", "十一"), QT_TRANSLATE_NOOP("Date", "十二"),
    QT_TRANSLATE_NOOP("Date", "十三"), QT_TRANSLATE_NOOP("Date", "十四"),
    QT_TRANSLATE_NOOP("Date", "十五"), QT_TRANSLATE_NOOP("Date", "十六"),
    QT_TRANSLATE_NOOP("Date", "十七"), QT_TRANSLATE_NOOP("Date", "十八"),
    QT_TRANSLATE_NOOP("Date", "十九"), QT_TRANSLATE_NOOP("Date", "二十"),
    QT_TRANSLATE_NOOP("Date", "廿一"), QT_TRANSLATE_NOOP("Date", "廿二"),
    QT_TRANSLATE_NOOP("Date", "廿三"), QT_TRANSLATE_NOOP("Date", "廿四"),
    QT_TRANSLATE_NOOP("Date", "廿五"), QT_TRANSLATE_NOOP("Date", "廿六"),
    QT_TRANSLATE_NOOP("Date", "廿七"), QT_TRANSLATE_NOOP("Date", "廿八"),
    QT_TRANSLATE_NOOP("Date", "廿九"), QT_TRANSLATE_NOOP("Date", "三十"),
};

const char *const Date::monName[13] = {
    "*",
    QT_TRANSLATE_NOOP("Date", "正月"), QT_TRANSLATE_NOOP("Date", "二月"),
    QT_TRANSLATE_NOOP("Date", "三月"), QT_TRANSLATE_NOOP("Date", "四月"),
    QT_TRANSLATE_NOOP("Date", "五月"), QT_TRANSLATE_NOOP("Date", "六月"),
    QT_TRANSLATE_NOOP("Date", "七月"), QT_TRANSLATE_NOOP("Date", "八月"),
    QT_TRANSLATE_NOOP("Date", "九月"), QT_TRANSLATE_NOOP("Date", "十月"),
    QT_TRANSLATE_NOOP("Date", "冬月"), QT_TRANSLATE_NOOP("Date", "腊月"),
};

// Two terms for each Gregorian month, without a filler: month m has the entries 2m - 2 and 2m - 1,
// so April has 6 and 7.
const char *const Date::solarTerm[24] = {
    QT_TRANSLATE_NOOP("Date", "小寒"), QT_TRANSLATE_NOOP("Date", "大寒"),
    QT_TRANSLATE_NOOP("Date", "立春"), QT_TRANSLATE_NOOP("Date", "雨水"),
    QT_TRANSLATE_NOOP("Date", "惊蛰"), QT_TRANSLATE_NOOP("Date", "春分"),
    QT_TRANSLATE_NOOP("Date", "清明"), QT_TRANSLATE_NOOP("Date", "谷雨"),
    QT_TRANSLATE_NOOP("Date", "立夏"), QT_TRANSLATE_NOOP("Date", "小满"),
    QT_TRANSLATE_NOOP("Date", "芒种"), QT_TRANSLATE_NOOP("Date", "夏至"),
    QT_TRANSLATE_NOOP("Date", "小暑"), QT_TRANSLATE_NOOP("Date", "大暑"),
    QT_TRANSLATE_NOOP("Date", "立秋"), QT_TRANSLATE_NOOP("Date", "处暑"),
    QT_TRANSLATE_NOOP("Date", "白露"), QT_TRANSLATE_NOOP("Date", "秋分"),
    QT_TRANSLATE_NOOP("Date", "寒露"), QT_TRANSLATE_NOOP("Date", "霜降"),
    QT_TRANSLATE_NOOP("Date", "立冬"), QT_TRANSLATE_NOOP("Date", "小雪"),
    QT_TRANSLATE_NOOP("Date", "大雪"), QT_TRANSLATE_NOOP("Date", "冬至"),
};

namespace {

struct DayText
{
    int month;
    int day;
    const char *text;
};

const DayText kHolidays[] = {
    {1, 1, QT_TRANSLATE_NOOP("Date", "元旦")},    {2, 14, QT_TRANSLATE_NOOP("Date", "情人节")},
    {3, 8, QT_TRANSLATE_NOOP("Date", "妇女节")},  {4, 1, QT_TRANSLATE_NOOP("Date", "愚人节")},
    {5, 1, QT_TRANSLATE_NOOP("Date", "劳动节")},  {5, 4, QT_TRANSLATE_NOOP("Date", "青年节")},
    {6, 1, QT_TRANSLATE_NOOP("Date", "儿童节")},  {7, 1, QT_TRANSLATE_NOOP("Date", "建党节")},
    {8, 1, QT_TRANSLATE_NOOP("Date", "建军节")},  {9, 10, QT_TRANSLATE_NOOP("Date", "教师节")},
    {10, 1, QT_TRANSLATE_NOOP("Date", "国庆节")}, {12, 24, QT_TRANSLATE_NOOP("Date", "圣诞节")},
};

const DayText kLunarFestivals[] = {
    {1, 1, QT_TRANSLATE_NOOP("Date", "春节")},   {1, 15, QT_TRANSLATE_NOOP("Date", "元宵节")},
    {2, 2, QT_TRANSLATE_NOOP("Date", "龙抬头")}, {5, 5, QT_TRANSLATE_NOOP("Date", "端午节")},
    {7, 7, QT_TRANSLATE_NOOP("Date", "七夕节")}, {8, 15, QT_TRANSLATE_NOOP("Date", "中秋节")},
    {9, 9, QT_TRANSLATE_NOOP("Date", "重阳节")}, {12, 8, QT_TRANSLATE_NOOP("Date", "腊八节")},
};

const char *const kLeapPrefix = QT_TRANSLATE_NOOP("Date", "闰");

template <size_t N>
QString lookUp(const DayText (&table)[N], int month, int day)
{
    // Negative numbers, which stand for leap months, end here and match no entry.
    if (month < 0 || month > 12 || day < 0 || day > 31)
        return QString();
    for (const DayText &entry : table) {
        if (entry.month == month && entry.day == day)
            return Date::tr(entry.text);
    }
    return QString();
}

// Division that rounds towards minus infinity, so that years before 1 count
// their leap days the same way as the years after.
qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division truncates towards zero, so a negative remainder means the quotient is one too
    // high: -1 / 4 gives 0, corrected to -1. This holds for a positive b.
    return a / b - (a % b < 0 ? 1 : 0);
}

// The rule of 4 alone: the lunar tables cover no century year but 2000.
int leapByFour(int year)
{
    return year % 4 == 0 ? 1 : 0;
}

} // namespace

bool Date::isLoopYaer(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int Date::getTotalMonthDays(int year, int month)
{
    if (month < 2 || month > 12)
        return 0;
    return monthAdd[month - 1] + (month >= 3 && isLoopYaer(year) ? 1 : 0);
}

int Date::getFirstDayOfWeek(int year, int month)
{
    if (month < 0 || month > 12)
        month = 1;
    // 64 bits, so that no year overflows; 1 January of year 1 is a Monday.
    const qint64 y = year;
    // 365 days are 52 weeks and one day, so each year moves the weekday by one and each earlier
    // leap day by one more. For 2024 this is 2024 + 505 - 20 + 5 = 2514, remainder 1, a Monday; 1
    // March adds 60 and gives 5, a Friday.
    const qint64 newYear = y + floorDiv(y - 1, 4) - floorDiv(y - 1, 100) + floorDiv(y - 1, 400);
    const qint64 weekday = (newYear + getTotalMonthDays(year, month)) % 7;
    // The remainder takes the sign of the sum, so early years need the shift back into 0..6.
    return int(weekday < 0 ? weekday + 7 : weekday);
}

int Date::getMonthDays(int year, int month)
{
    switch (month) {
    case 0:
        return 30;
    case 2:
        return isLoopYaer(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

bool Date::toLunar(int year, int month, int day, int *lunarMonth, int *lunarDay)
{
    if (month < 1 || month > 12)
        month = 1;
    if (day > 31 || day < 0)
        day = 1;
    // The outputs stay unwritten whenever the result is false, so callers must test it before
    // using them.
    if (year < kFirstLunarYear || year > kLastLunarYear)
        return false;

    int i = year - kFirstLunarYear;
    const int newYearMonth = springFestival[i] / 100;
    const int newYearDay = springFestival[i] % 100;
    // One makes the new year's day itself count as 1; the other is 29 February, which monthAdd
    // leaves out.
    const int leapDay = (leapByFour(year) && month > 2) ? 2 : 1;
    int count; // 1 on the lunar new year's day
    if (month < newYearMonth || (month == newYearMonth && day < newYearDay)) {
        // Still in the lunar year that began in the Gregorian year before;
        // before the first new year the tables know nothing.
        if (i == 0)
            return false;
        --i;
        const int prevMonth = springFestival[i] / 100;
        const int prevDay = springFestival[i] % 100;
        // 396 is the 365 days of the previous year plus 31 that turn 31 * prevMonth into the days
        // before that month; the last term adds that year's own leap day. 1 January 2024 gives 1 +
        // 0 + 396 - 31 - 22 + 1 + 0 = 345.
        count = day + monthAdd[month - 1] + 396 - 31 * prevMonth - prevDay + leapDay + leapByFour(year - 1);
    } else {
        // The new year falls in January or February, so 31 days per earlier month is exact. 10
        // March 2024 gives 10 + 59 - 31 - 10 + 2 = 30.
        count = day + monthAdd[month - 1] - 31 * (newYearMonth - 1) - newYearDay + leapDay;
    }

    const int v = nLunarData[i];
    // A leap month sets bits from 16 up, which puts the value above 0xFFF; the 12 bits of the
    // common years stay below it.
    const int months = v >= 0xFFF ? 13 : 12;
    int k = 1;
    for (int bit = months - 1;; --bit, ++k) {
        // The tables chain each year's length to the next new year, so a date
        // inside the range always lands in a month of its year.
        if (bit < 0)
            return false;
        const int length = 29 + ((v >> bit) & 1);
        if (count <= length)
            break;
        // Day 30 of lunar 2024 passes the first month of 29 days and becomes day 1 of the second.
        count -= length;
    }

    // k counts the months in sequence, the leap month included. With leap month 2, k = 2 stays 2,
    // k = 3 becomes -2 and k = 4 becomes 3.
    const int leap = (v >> 16) & 0xF;
    if (months == 12 || k <= leap)
        *lunarMonth = k;
    else if (k == leap + 1)
        *lunarMonth = -leap;
    else
        *lunarMonth = k - 1;
    *lunarDay = count;
    return true;
}

QString Date::lunarMonthName(int lunarMonth)
{
    // The number must be 1..12 or its negative, as toLunar gives it; -2 reads 闰二月.
    if (lunarMonth < 0)
        return tr(kLeapPrefix) + tr(monName[-lunarMonth]);
    return tr(monName[lunarMonth]);
}

QString Date::getLunarMonAndDay(int year, int month, int day)
{
    int lunarMonth = 0;
    int lunarDay = 0;
    if (!toLunar(year, month, day, &lunarMonth, &lunarDay))
        return QString();
    // The first day shows the month name alone: 10 March 2024 is 二月, the day after it 二月初二.
    if (lunarDay == 1)
        return lunarMonthName(lunarMonth);
    return lunarMonthName(lunarMonth) + tr(dayName[lunarDay]);
}

QString Date::getLunarDate(int year, int month, int day)
{
    int lunarMonth = 0;
    int lunarDay = 0;
    if (!toLunar(year, month, day, &lunarMonth, &lunarDay))
        return QString();
    // The first day of a leap month is shown as such, whatever else falls on it.
    if (lunarDay == 1 && lunarMonth < 0)
        return lunarMonthName(lunarMonth);

    // The first text found wins: holiday, lunar festival, solar term, then the plain lunar day.
    QString text = holiday(month, day);
    if (text.isEmpty())
        text = lunarFestival(lunarMonth, lunarDay);
    if (text.isEmpty())
        text = solarTerms(year, month, day);
    if (text.isEmpty())
        text = lunarDay == 1 ? lunarMonthName(lunarMonth) : tr(dayName[lunarDay]);
    return text;
}

QString Date::holiday(int month, int day)
{
    return lookUp(kHolidays, month, day);
}

QString Date::lunarFestival(int month, int day)
{
    return lookUp(kLunarFestivals, month, day);
}

QString Date::solarTerms(int year, int month, int day)
{
    // From 2039 on there are no terms, while the lunar texts go on to 2040.
    if (month < 1 || month > 12 || day < 0 || day > 31 || year > kLastTermYear)
        return QString();
    // Years before the table's first take its first year's days.
    const int row = (year > kFirstTermYear ? (year - kFirstTermYear) * 12 : 0) + month - 1;
    const int entry = chineseTwentyFourData[row];
    // An entry of 0x96 would mean day 15 - 9 = 6 for the first term and 15 + 6 = 21 for the
    // second. Day 15 matches neither.
    if (day <= 14 && 15 - day == entry >> 4)
        return tr(solarTerm[2 * month - 2]);
    if (day >= 16 && day - 15 == (entry & 0xF))
        return tr(solarTerm[2 * month - 1]);
    return QString();
}
