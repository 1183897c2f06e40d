// The calendar: Gregorian month data, lunar dates, solar terms and festivals.

#include "testmain.h"
#include "ui/date.h"

#include <QCoreApplication>
#include <QDate>
#include <QTranslator>
#include <QtTest>

#include <climits>

namespace {

// Checks the static functions and tables of Date against fixed rows and against QDate. Many tests
// come in pairs: the function ending in _data fills a table, and Qt Test runs its partner once for
// each row, which QFETCH reads. Two other tests walk the lunar and solar term tables themselves
// and so can find a wrong entry that no sample row touches. The last test installs a translator of
// its own to show that texts are looked up under the context Date when they are asked for.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Answers for the context "Date" only, so that a test sees which texts go
// through the translator and under which context.
class DateTranslator : public QTranslator
{
public:
    // A null QString tells Qt that this translator has no text, and Qt then falls back to the
    // source text. An empty but non-null string would blank out the texts not listed here.
    QString translate(const char *context, const char *sourceText, const char * = nullptr,
                      int = -1) const override
    {
        if (qstrcmp(context, "Date") != 0)
            return QString();
        const QString text = QString::fromUtf8(sourceText);
        if (text == u("正月"))
            return QStringLiteral("First Month");
        if (text == u("闰"))
            return QStringLiteral("Leap ");
        if (text == u("二月"))
            return QStringLiteral("Second Month");
        if (text == u("春节"))
            return QStringLiteral("Spring Festival");
        if (text == u("初二"))
            return QStringLiteral(" day 2");
        return QString();
    }
    // A QTranslator without a loaded file counts as empty, and installTranslator() returns false
    // for an empty one, so the check on that call would fail without this override.
    bool isEmpty() const override { return false; }
};

} // namespace

class CalendarTest : public QObject
{
    Q_OBJECT
private slots:
    void leapYears_data();
    void leapYears();
    void monthLengthsAndDaysBefore_data();
    void monthLengthsAndDaysBefore();
    void firstWeekdayMatchesProlepticGregorianCalendar();
    void firstWeekdayOfOddArguments_data();
    void firstWeekdayOfOddArguments();
    void lunarTexts_data();
    void lunarTexts();
    void datesOutsideTheTablesGiveEmptyText_data();
    void datesOutsideTheTablesGiveEmptyText();
    void solarTermOfDate_data();
    void solarTermOfDate();
    void lunarTablesChainEveryDayOfTheRange();
    void solarTermEntriesAreInRange();
    void knownSolarTermRows_data();
    void knownSolarTermRows();
    void festivalTablesIgnoreOutOfRangeArguments_data();
    void festivalTablesIgnoreOutOfRangeArguments();
    void textsAreTranslatedInContextDate();
};

// A year divisible by 4 is leap unless it is divisible by 100 and not by 400. The rule runs on
// through year 0 and below: -4 and -400 are leap, -100 is not. In C++ the remainder of a negative
// year can be negative, so comparing it with zero works there, while comparing it with a positive
// remainder would not.
void CalendarTest::leapYears_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("leap");
    QTest::newRow("2024") << 2024 << true;
    QTest::newRow("2023") << 2023 << false;
    QTest::newRow("1900 century") << 1900 << false;
    QTest::newRow("2000 fourth century") << 2000 << true;
    QTest::newRow("2100 century") << 2100 << false;
    QTest::newRow("0") << 0 << true;
    QTest::newRow("-4") << -4 << true;
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("-100") << -100 << false;
    QTest::newRow("-400") << -400 << true;
}

void CalendarTest::leapYears()
{
    QFETCH(int, year);
    QFETCH(bool, leap);
    QCOMPARE(Date::isLoopYaer(year), leap);
}

// daysBefore is the sum of the earlier months of the same year, so March gives 31 + 29 = 60 in
// 2024 and 31 + 28 = 59 in 2023. Months outside 1 to 12 have no days before them but still return
// a length: 30 for month 0, and 31 for -1 and 13.
void CalendarTest::monthLengthsAndDaysBefore_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("daysBefore");
    QTest::newRow("January") << 2024 << 1 << 31 << 0;
    QTest::newRow("February 1900") << 1900 << 2 << 28 << 31;
    QTest::newRow("February 2000") << 2000 << 2 << 29 << 31;
    QTest::newRow("February 2023") << 2023 << 2 << 28 << 31;
    QTest::newRow("March of a leap year") << 2024 << 3 << 31 << 60;
    QTest::newRow("March of a common year") << 2023 << 3 << 31 << 59;
    QTest::newRow("April") << 2024 << 4 << 30 << 91;
    QTest::newRow("September") << 2023 << 9 << 30 << 243;
    QTest::newRow("November") << 2024 << 11 << 30 << 305;
    QTest::newRow("December") << 2024 << 12 << 31 << 335;
    QTest::newRow("month 0") << 2024 << 0 << 30 << 0;
    QTest::newRow("month -1") << 2024 << -1 << 31 << 0;
    QTest::newRow("month 13") << 2024 << 13 << 31 << 0;
}

void CalendarTest::monthLengthsAndDaysBefore()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, length);
    QFETCH(int, daysBefore);
    QCOMPARE(Date::getMonthDays(year, month), length);
    QCOMPARE(Date::getTotalMonthDays(year, month), daysBefore);
}

void CalendarTest::firstWeekdayMatchesProlepticGregorianCalendar()
{
    // QDate counts 1 BC as -1 where the panel counts it as year 0.
    for (int year = -2000; year <= 3000; ++year) {
        const int qdateYear = year <= 0 ? year - 1 : year;
        for (int month = 1; month <= 12; ++month) {
            // QDate numbers Monday to Sunday from 1 to 7. The remainder by 7 turns Sunday into 0
            // and leaves the other days alone, which is the numbering getFirstDayOfWeek() uses.
            const int expected = QDate(qdateYear, month, 1).dayOfWeek() % 7;
            const int weekday = Date::getFirstDayOfWeek(year, month);
            // The loops make 5001 * 12 = 60012 comparisons, so the message is built only for a
            // mismatch, and the first one ends the test with its year and month.
            if (weekday != expected)
                QFAIL(qPrintable(QStringLiteral("%1-%2: %3, expected %4").arg(year).arg(month).arg(weekday).arg(expected)));
        }
    }
}

// Months outside 1 to 12 count as January. The rows around year 0 follow from counting days: year
// -1 begins on a Friday (5) and has 365 days, one more than 52 weeks, so year 0 begins on a
// Saturday (6). Year 0 is a leap year, so its March begins 60 days later: (6 + 60) % 7 = 3, a
// Wednesday.
void CalendarTest::firstWeekdayOfOddArguments_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("weekday");
    QTest::newRow("2024-01 Monday") << 2024 << 1 << 1;
    QTest::newRow("2024-03 Friday") << 2024 << 3 << 5;
    QTest::newRow("month 0 as January") << 2024 << 0 << 1;
    QTest::newRow("month 13 as January") << 2024 << 13 << 1;
    QTest::newRow("month -3 as January") << 2024 << -3 << 1;
    QTest::newRow("year 1 Monday") << 1 << 1 << 1;
    QTest::newRow("year 0 Saturday") << 0 << 1 << 6;
    QTest::newRow("year -1 Friday") << -1 << 1 << 5;
    QTest::newRow("year 0 March") << 0 << 3 << 3;
}

void CalendarTest::firstWeekdayOfOddArguments()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, weekday);
    QCOMPARE(Date::getFirstDayOfWeek(year, month), weekday);
    // The extremes only have to stay a weekday (and must not overflow).
    for (int extreme : {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1}) {
        const int w = Date::getFirstDayOfWeek(extreme, month);
        QVERIFY2(w >= 0 && w <= 6, qPrintable(QString::number(w)));
    }
}

// The clock text is the lunar month and day, shortened to the month's name on the first of the
// month. The cell shows one text, and the rows fix the order of preference: holiday, lunar
// festival, solar term, month name on the first day, plain day. On 2010-02-14 the holiday hides
// the Spring Festival, while on 2015-02-19 the Spring Festival hides a solar term.
void CalendarTest::lunarTexts_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("cell");

    QTest::newRow("lunar new year") << 2024 << 2 << 10 << u("正月") << u("春节");
    QTest::newRow("day before the new year") << 2024 << 2 << 9 << u("腊月三十") << u("三十");
    QTest::newRow("plain lunar day") << 2024 << 3 << 12 << u("二月初三") << u("初三");
    QTest::newRow("month name on its first day") << 2024 << 3 << 10 << u("二月") << u("二月");
    QTest::newRow("solar term over lunar day") << 2024 << 2 << 4 << u("腊月廿五") << u("立春");
    QTest::newRow("solar term over month name") << 2034 << 1 << 20 << u("腊月") << u("大寒");
    QTest::newRow("holiday over lunar day") << 2024 << 1 << 1 << u("冬月二十") << u("元旦");
    QTest::newRow("holiday over month name") << 2014 << 1 << 1 << u("腊月") << u("元旦");
    QTest::newRow("holiday over spring festival") << 2010 << 2 << 14 << u("正月") << u("情人节");
    QTest::newRow("holiday over mid-autumn") << 2020 << 10 << 1 << u("八月十五") << u("国庆节");
    QTest::newRow("christmas on the 24th") << 2024 << 12 << 24 << u("冬月廿四") << u("圣诞节");
    QTest::newRow("festival over solar term") << 2015 << 2 << 19 << u("正月") << u("春节");
    QTest::newRow("lantern festival over solar term") << 2019 << 2 << 19 << u("正月十五") << u("元宵节");
    QTest::newRow("lantern festival") << 2024 << 2 << 24 << u("正月十五") << u("元宵节");
    QTest::newRow("dragon head") << 2024 << 3 << 11 << u("二月初二") << u("龙抬头");
    QTest::newRow("dragon boat") << 2024 << 6 << 10 << u("五月初五") << u("端午节");
    QTest::newRow("mid-autumn") << 2024 << 9 << 17 << u("八月十五") << u("中秋节");
    QTest::newRow("laba") << 2024 << 1 << 18 << u("腊月初八") << u("腊八节");
    // A leap month takes the name of the month before it with 闰 in front. It has no festivals: the
    // fifth day of the leap fifth month in 2009 shows the plain day, where the ordinary fifth
    // month shows 端午节.
    QTest::newRow("first day of a leap month") << 2023 << 3 << 22 << u("闰二月") << u("闰二月");
    QTest::newRow("second day of a leap month") << 2023 << 3 << 23 << u("闰二月初二") << u("初二");
    QTest::newRow("leap month after month 11") << 2033 << 12 << 22 << u("闰冬月") << u("闰冬月");
    QTest::newRow("leap month has no festival") << 2009 << 6 << 27 << u("闰五月初五") << u("初五");
    QTest::newRow("first day of the tables") << 1968 << 1 << 30 << u("正月") << u("春节");
    QTest::newRow("term of a computed row") << 1987 << 2 << 19 << u("正月廿二") << u("雨水");
    // The solar terms end with 2038 while the lunar tables go on to 2040, so in the last two years
    // the cell falls through to the lunar text.
    QTest::newRow("no terms after 2038") << 2039 << 3 << 21 << u("二月廿七") << u("廿七");
    QTest::newRow("last day of the tables") << 2040 << 12 << 31 << u("冬月廿八") << u("廿八");
    // Day 0 steps back into the month before: it stands for 2024-02-29, which is 19 days after the
    // new year of 10 February and so the twentieth of the first month. Days 32 and -1 are read as
    // the 1st instead.
    QTest::newRow("day 0 is the day before the 1st") << 2024 << 3 << 0 << u("正月二十") << u("二十");
    QTest::newRow("day 32 counts as the 1st") << 2024 << 2 << 32 << u("腊月廿二") << u("廿二");
    QTest::newRow("day -1 counts as the 1st") << 2024 << 2 << -1 << u("腊月廿二") << u("廿二");
    // The lunar date is that of January, yet the cell does not show New Year's Day as it does for
    // month 1. The holiday table has nothing for a month 13, as
    // festivalTablesIgnoreOutOfRangeArguments() confirms.
    QTest::newRow("month 13 counts as January") << 2024 << 13 << 1 << u("冬月二十") << u("二十");
}

void CalendarTest::lunarTexts()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, clock);
    QFETCH(QString, cell);
    QCOMPARE(Date::getLunarMonAndDay(year, month, day), clock);
    QCOMPARE(Date::getLunarDate(year, month, day), cell);
}

// The lunar tables cover 1968-01-30 to 2040-12-31. Outside that range even a fixed holiday gives
// no text, as the rows for 1968-01-01 and 2041-10-01 show. Day 0 of January 1968 leads back into
// December 1967.
void CalendarTest::datesOutsideTheTablesGiveEmptyText_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("day before the first new year") << 1968 << 1 << 29;
    QTest::newRow("1968 new year's day") << 1968 << 1 << 1;
    QTest::newRow("day 0 of January 1968") << 1968 << 1 << 0;
    QTest::newRow("1967 after its January") << 1967 << 6 << 1;
    QTest::newRow("1900") << 1900 << 10 << 1;
    QTest::newRow("year 0") << 0 << 1 << 1;
    QTest::newRow("negative year") << -5 << 3 << 3;
    QTest::newRow("lowest year") << INT_MIN << 2 << 14;
    QTest::newRow("2041 before its new year") << 2041 << 1 << 10;
    QTest::newRow("2041 holiday") << 2041 << 10 << 1;
    QTest::newRow("highest year") << INT_MAX << 12 << 31;
}

void CalendarTest::datesOutsideTheTablesGiveEmptyText()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QCOMPARE(Date::getLunarMonAndDay(year, month, day), QString());
    QCOMPARE(Date::getLunarDate(year, month, day), QString());
    // The return value is what tells a caller that there is no lunar date. What toLunar() leaves
    // in the two outputs is not checked.
    int lunarMonth = 99;
    int lunarDay = 99;
    QVERIFY(!Date::toLunar(year, month, day, &lunarMonth, &lunarDay));
}

// Years before 1970 use the row of 1970, however far back they lie, whereas years after 2038 have
// no terms. The rows that name midnight pick terms so close to the change of day that a small
// error in time would put them on the neighbouring date.
void CalendarTest::solarTermOfDate_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("term");
    QTest::newRow("2024 minor cold") << 2024 << 1 << 6 << u("小寒");
    QTest::newRow("2024 major cold") << 2024 << 1 << 20 << u("大寒");
    QTest::newRow("2024 awakening") << 2024 << 3 << 5 << u("惊蛰");
    QTest::newRow("2024 equinox") << 2024 << 3 << 20 << u("春分");
    QTest::newRow("2024 solstice") << 2024 << 12 << 21 << u("冬至");
    QTest::newRow("day after a term") << 2024 << 12 << 22 << QString();
    QTest::newRow("the 15th never") << 2024 << 3 << 15 << QString();
    QTest::newRow("1979 major cold, seconds before midnight") << 1979 << 1 << 20 << u("大寒");
    QTest::newRow("2021 solstice, a minute before midnight") << 2021 << 12 << 21 << u("冬至");
    QTest::newRow("2008 grain buds, a minute after midnight") << 2008 << 5 << 21 << u("小满");
    QTest::newRow("last row") << 2038 << 12 << 22 << u("冬至");
    QTest::newRow("after the last row") << 2039 << 12 << 22 << QString();
    QTest::newRow("highest year") << INT_MAX << 12 << 22 << QString();
    QTest::newRow("1969 on the 1970 row") << 1969 << 2 << 4 << u("立春");
    QTest::newRow("lowest year on the 1970 row") << INT_MIN << 2 << 4 << u("立春");
    QTest::newRow("month 0") << 2024 << 0 << 6 << QString();
    QTest::newRow("month 13") << 2024 << 13 << 6 << QString();
    QTest::newRow("day 0") << 2024 << 1 << 0 << QString();
    QTest::newRow("day 32") << 2024 << 1 << 32 << QString();
    QTest::newRow("day -9") << 2024 << 1 << -9 << QString();
}

void CalendarTest::solarTermOfDate()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, term);
    QCOMPARE(Date::solarTerms(year, month, day), term);
}

// Walks every day the lunar tables cover and checks that the lunar dates
// follow on from each other: days count up, months follow in order with the
// leap month after its namesake, every month has 29 or 30 days, and each
// new year falls on the date the new-year table gives.
void CalendarTest::lunarTablesChainEveryDayOfTheRange()
{
    const QDate first(Date::kFirstLunarYear, 1, 30);
    const QDate last(Date::kLastLunarYear, 12, 31);
    int prevMonth = 0;
    int prevDay = 0;
    int lunarYearIndex = -1;
    int newYears = 0;
    // Going day by day meets every month boundary. lunarYearIndex starts at -1 and becomes 0 on
    // the first day, which is itself a lunar new year; from then on it is the index into both year
    // tables.
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        int month = 0;
        int day = 0;
        const QString where = d.toString(Qt::ISODate);
        QVERIFY2(Date::toLunar(d.year(), d.month(), d.day(), &month, &day), qPrintable(where));
        QVERIFY2(day >= 1 && day <= 30 && month != 0 && month >= -12 && month <= 12, qPrintable(where));
        if (d == first) {
            QCOMPARE(month, 1);
            QCOMPARE(day, 1);
        } else if (day == prevDay + 1) {
            QVERIFY2(month == prevMonth, qPrintable(where));
        } else {
            QVERIFY2(day == 1 && prevDay >= 29, qPrintable(where));
            // Bits 16 to 19 hold the number of the month that is doubled, or 0 if there is none.
            // The index moves on further down, after this check, so on a new year's day this still
            // reads the year that has just ended.
            const int leap = (Date::nLunarData[lunarYearIndex] >> 16) & 0xF;
            int expected;
            // toLunar() gives a leap month as a negative number. With leap month 2, as in 2023,
            // the order is 2, -2, 3: the 2 equals leap and calls for -2, and from -2 the absolute
            // value plus one gives 3.
            if (prevMonth > 0 && prevMonth == leap)
                expected = -leap;
            else if (prevMonth == 12)
                expected = 1;
            else
                expected = qAbs(prevMonth) + 1;
            QVERIFY2(month == expected, qPrintable(where + QStringLiteral(": month %1 after %2").arg(month).arg(prevMonth)));
        }
        if (month == 1 && day == 1) {
            ++lunarYearIndex;
            ++newYears;
            QCOMPARE(d.year(), Date::kFirstLunarYear + lunarYearIndex);
            // The table packs the date as month * 100 + day, so 10 February 2024 is stored as 210.
            QVERIFY2(d.month() * 100 + d.day() == Date::springFestival[lunarYearIndex], qPrintable(where));
        }
        prevMonth = month;
        prevDay = day;
    }
    QCOMPARE(newYears, Date::kLunarYears);
    // A leap year has 13 months and a leap month; a common year neither.
    for (int i = 0; i < Date::kLunarYears; ++i) {
        const int v = Date::nLunarData[i];
        // A month number in bits 16 to 19 already makes a positive value at least 0x10000. What
        // this catches is the other case, a value of 0xFFF or more without a leap month, such as
        // 0x1000.
        QVERIFY2((v >= 0xFFF) == (((v >> 16) & 0xF) != 0), qPrintable(QString::number(1968 + i)));
    }
}

void CalendarTest::solarTermEntriesAreInRange()
{
    // 828 is 69 years of 12 months, 1970 to 2038, so adding a year to the table means changing
    // this number as well.
    QCOMPARE(int(sizeof Date::chineseTwentyFourData / sizeof Date::chineseTwentyFourData[0]), 828);
    for (int i = 0; i < Date::kTermEntries; ++i) {
        const int entry = Date::chineseTwentyFourData[i];
        // The entries lie year by year. Index 650 gives 650 / 12 = 54 years after 1970 with
        // remainder 2, so it is labelled 2024-3.
        const QString where = QStringLiteral("%1-%2: %3").arg(1970 + i / 12).arg(i % 12 + 1).arg(entry, 0, 16);
        QVERIFY2(entry >= 0 && entry <= 0xFF, qPrintable(where));
        // The two halves of the byte have ranges of their own, so a wrong digit can fail here
        // although the whole entry still fits in a byte.
        QVERIFY2((entry >> 4) >= 6 && (entry >> 4) <= 12, qPrintable(where));
        QVERIFY2((entry & 0xF) >= 3 && (entry & 0xF) <= 9, qPrintable(where));
    }
}

void CalendarTest::knownSolarTermRows_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QByteArray>("row");
    QTest::newRow("1970") << 1970 << QByteArray::fromHex("95B496A59697887878697887");
    QTest::newRow("1971") << 1971 << QByteArray::fromHex("96B496A69797787979697877");
    QTest::newRow("2000") << 2000 << QByteArray::fromHex("96B4A5B5A6A6878888788786");
    QTest::newRow("2024") << 2024 << QByteArray::fromHex("95B4A5B4A5A6978787788796");
    QTest::newRow("2038") << 2038 << QByteArray::fromHex("A5B3A5A5A6A6888888788787");
}

// The range check accepts a wrong value that stays within its limits, so a few years are compared
// in full. For 2024 the row starts at index (2024 - 1970) * 12 = 648. Hex text on both sides keeps
// a failed comparison readable.
void CalendarTest::knownSolarTermRows()
{
    QFETCH(int, year);
    QFETCH(QByteArray, row);
    QByteArray table;
    for (int month = 0; month < 12; ++month)
        table.append(char(Date::chineseTwentyFourData[(year - 1970) * 12 + month]));
    QCOMPARE(table.toHex(), row.toHex());
}

// The same pair is looked up as a solar date in holiday() and as a lunar date in lunarFestival(),
// so 1-1 is New Year's Day in one and the Spring Festival in the other. Month -5 is the leap fifth
// month in the numbering of toLunar(); it must find nothing, although the fifth of an ordinary
// fifth month is a festival.
void CalendarTest::festivalTablesIgnoreOutOfRangeArguments_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("holiday");
    QTest::addColumn<QString>("festival");
    QTest::newRow("1-1") << 1 << 1 << u("元旦") << u("春节");
    QTest::newRow("5-4") << 5 << 4 << u("青年节") << QString();
    QTest::newRow("9-9") << 9 << 9 << QString() << u("重阳节");
    QTest::newRow("12-25") << 12 << 25 << QString() << QString();
    QTest::newRow("leap month -5") << -5 << 5 << QString() << QString();
    QTest::newRow("month 13") << 13 << 1 << QString() << QString();
    QTest::newRow("month 0") << 0 << 0 << QString() << QString();
    QTest::newRow("day 32") << 1 << 32 << QString() << QString();
    QTest::newRow("day -1") << 1 << -1 << QString() << QString();
}

void CalendarTest::festivalTablesIgnoreOutOfRangeArguments()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, holiday);
    QFETCH(QString, festival);
    QCOMPARE(Date::holiday(month, day), holiday);
    QCOMPARE(Date::lunarFestival(month, day), festival);
}

void CalendarTest::textsAreTranslatedInContextDate()
{
    DateTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // These texts are fetched while the translator is installed and compared after it has gone.
    // The last comparison then shows that a text is looked up anew and not kept from an earlier
    // call.
    const QString newYearClock = Date::getLunarMonAndDay(2024, 2, 10);
    const QString newYearCell = Date::getLunarDate(2024, 2, 10);
    const QString leapClock = Date::getLunarMonAndDay(2023, 3, 23);
    const QString untranslated = Date::getLunarDate(2024, 3, 12);
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(newYearClock, QStringLiteral("First Month"));
    QCOMPARE(newYearCell, QStringLiteral("Spring Festival"));
    // This text is joined from three separate lookups: 闰, 二月 and 初二.
    QCOMPARE(leapClock, QStringLiteral("Leap Second Month day 2"));
    // The translator has no entry for 初三, so the source text comes through.
    QCOMPARE(untranslated, u("初三"));
    QCOMPARE(Date::getLunarMonAndDay(2024, 2, 10), u("正月"));
}

KELVARA_TEST_MAIN(CalendarTest)
#include "tst_calendar.moc"
