#ifndef DATE_H
#define DATE_H

// Calendar arithmetic and the Chinese calendar texts of the clock page and
// the calendar view: Gregorian month lengths and weekdays, the lunar date of
// a Gregorian date from built-in tables, the 24 solar terms, and the
// Gregorian holidays and lunar festivals. Never instantiated; the QObject
// base gives the texts their translation context "Date".

#include <QObject>
#include <QString>

class Date : public QObject
{
    Q_OBJECT
public:
    // The lunar tables start with the new year of 1968 and end with the
    // lunar year that begins in 2040; the solar terms cover 1970 to 2038.
    static constexpr int kFirstLunarYear = 1968;
    static constexpr int kLastLunarYear = 2040;
    static constexpr int kLunarYears = kLastLunarYear - kFirstLunarYear + 1;
    static constexpr int kFirstTermYear = 1970;
    static constexpr int kLastTermYear = 2038;
    static constexpr int kTermEntries = (kLastTermYear - kFirstTermYear + 1) * 12;

    // Days in a common year before the 1st of each month.
    static const int monthAdd[12];
    // Lunar new year of 1968 + index, as month * 100 + day.
    static const int springFestival[kLunarYears];
    // Month lengths of the lunar year of 1968 + index: bits 16..19 the leap
    // month (0: none), then one bit per month from the highest (30 days when
    // set, 29 when clear), 12 bits or, in a leap year, 13.
    static const int nLunarData[kLunarYears];
    // Per Gregorian month of 1970..2038: 15 minus the day of its first solar
    // term in the high nibble, the day of its second term minus 15 in the low.
    static const int chineseTwentyFourData[kTermEntries];

    // Source texts, translated in the context "Date" when used.
    static const char *const dayName[31];
    static const char *const monName[13];
    static const char *const solarTerm[24];

    static bool isLoopYaer(int year);
    // Days of the year before the 1st of month (0 for months outside 2..12).
    static int getTotalMonthDays(int year, int month);
    // Weekday of the 1st of month, 0 = Sunday to 6 = Saturday.
    static int getFirstDayOfWeek(int year, int month);
    static int getMonthDays(int year, int month);

    // The lunar month and day of the clock page; empty outside the tables.
    static QString getLunarMonAndDay(int year, int month, int day);
    // The text of a calendar cell; empty outside the tables.
    static QString getLunarDate(int year, int month, int day);
    static QString holiday(int month, int day);
    // Month and day are lunar; leap months (negative) have no festival.
    static QString lunarFestival(int month, int day);
    static QString solarTerms(int year, int month, int day);

    // The lunar month (negative -L for the leap month after month L) and
    // day of a Gregorian date. A month outside 1..12 counts as January, a
    // day above 31 or below 0 as the 1st, day 0 as the day before the 1st.
    // False for dates outside the tables.
    static bool toLunar(int year, int month, int day, int *lunarMonth, int *lunarDay);

    Date() = delete;

private:
    static QString lunarMonthName(int lunarMonth);
};

#endif // DATE_H
