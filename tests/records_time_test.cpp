// The time encoding of scores and the record list's next record to beat.
#include <gtest/gtest.h>

#include "game/Utils.h"
#include "scores/Records.h"

namespace {

// The product is taken in 64 bits, so the thirty-day and past-int cases below still fit when
// counted in ticks.
DateTime Ms(int64_t ms) { return {ms * DateTime::TicksPerMillisecond}; }

TEST(TimeEncoding, MillisecondsAndScreenText) {
    const struct {
        int64_t ms;
        const char* text;
    } cases[] = {{0, "00:00.0"},     {1299, "00:01.2"},    {59999, "00:59.9"},  {60000, "01:00.0"},
                 {83456, "01:23.4"}, {3600000, "00:00.0"}, {3605300, "00:05.3"}};
    // The text cuts tenths off rather than rounding them, so 1299 ms shows 1.2 s, and it drops
    // whole hours: 3605300 ms is 1 h 5.3 s and shows "00:05.3". The integer form keeps every
    // millisecond.
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::DateTimeToString(Ms(c.ms)), c.text) << c.ms;
        EXPECT_EQ(Utils::DateTimeToInt(Ms(c.ms)), c.ms);
    }
    EXPECT_EQ(Utils::IntToDateTime(83456), Ms(83456));
    EXPECT_EQ(Utils::DateTimeToInt(Utils::IntToDateTime(2147483647)), 2147483647);
}

TEST(TimeEncoding, RoundsHalfTicksToEvenAndSaturatesBeyondThe32BitRange) {
    EXPECT_EQ(Utils::DateTimeToInt({5000}), 0) << "half a millisecond goes to the even neighbour";
    // 15000 ticks are 1.5 ms and go up to 2, while 5000 ticks are 0.5 ms and go down to 0.
    // Rounding halves up would give 1 for the first; truncating would give 1 for the second.
    EXPECT_EQ(Utils::DateTimeToInt({15000}), 2);
    // One past the largest int must stay at the maximum; wrapping would turn the longest game into
    // a negative score.
    EXPECT_EQ(Utils::DateTimeToInt(Ms(2147483648LL)), 2147483647);
    EXPECT_EQ(Utils::DateTimeToInt(Ms(30LL * 24 * 3600 * 1000)), 2147483647) << "30 days of play";
    EXPECT_EQ(Utils::DateTimeToInt(DateTime::MaxValue()), 2147483647);
    EXPECT_EQ(Utils::IntToDateTime(-5), DateTime::Zero()) << "a negative score has no time; it reads as zero";
}

TEST(TimeEncoding, AddingMillisecondsRoundsHalvesAwayFromZero) {
    // Unlike DateTimeToInt, which would take 16.5 ms to 16, the addition takes it to 17.
    EXPECT_EQ(DateTime::Zero().AddMilliseconds(16.5), Ms(17));
    EXPECT_EQ(DateTime::Zero().AddMilliseconds(16.4), Ms(16));
    EXPECT_EQ(DateTime::Zero().AddMilliseconds(0.5), Ms(1));
    EXPECT_EQ(DateTime::MaxValue().AddMilliseconds(1000), DateTime::MaxValue());
}

class RecordList : public ::testing::Test {
protected:
    Records rec;
    // The tests list scores from highest to lowest, so a score's index plus one is its place.
    void Fill(std::initializer_list<int> scores) {
        std::vector<LeaderboardRow> rows;
        for (int s : scores) rows.push_back({"x", s, s / 1000, "", ""});
        rec.OmpleRecordsAmbVantel(rows);
    }
};

TEST_F(RecordList, NextRecordToBeatAndPlaces) {
    Fill({90000, 60000, 60000, 30000});
    EXPECT_TRUE(rec.sincronitzatAmbVantel);
    EXPECT_EQ(rec.numPosicioActual, 1);
    // The order of the cases matters: 95000 beats every record, so the 3 it expects is left over
    // from the 30000 case before it. A tie counts as beaten: at 60000 the target is already 90000.
    // Of equal records the lower one comes first, so 30000 aims at place 3, not 2.
    const struct {
        int64_t now;
        int64_t record;  // -1: the sentinel
        int toBeat, place;
    } cases[] = {{60000, 90000, 1, 2}, {10000, 30000, 4, 5}, {30000, 60000, 3, 4}, {95000, -1, 3, 1}};
    for (const auto& c : cases) {
        const DateTime r = rec.GetRecordABatir(Ms(c.now));
        if (c.record < 0) EXPECT_EQ(r, DateTime::MaxValue()) << c.now;
        else EXPECT_EQ(r, Ms(c.record)) << c.now;
        EXPECT_EQ(rec.numPosicioABatir, c.toBeat) << c.now << " (unchanged when every record is beaten)";
        EXPECT_EQ(rec.numPosicioActual, c.place) << c.now;
    }
}

TEST_F(RecordList, AFullListAndAnEmptyOne) {
    std::vector<LeaderboardRow> rows;
    for (int i = 0; i < 100; ++i) rows.push_back({"p", 100000 - i, 0, "", ""});
    rec.OmpleRecordsAmbVantel(rows);
    // The rows run from 100000 down to 99901, so 1 ms beats none: the target is the last row and
    // the player's place falls just outside the list.
    rec.GetRecordABatir(Ms(1));
    EXPECT_EQ(rec.numPosicioABatir, 100);
    EXPECT_EQ(rec.numPosicioActual, 101);

    Records empty;
    EXPECT_FALSE(empty.sincronitzatAmbVantel);
    EXPECT_EQ(empty.GetRecordABatir(Ms(5)), DateTime::MaxValue());
    EXPECT_EQ(empty.numPosicioActual, 1);
}

}  // namespace
