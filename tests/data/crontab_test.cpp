// The crontab block: the task line, the cron line and the block's shape, from texts written out by
// hand; damaged blocks are recognised, never read in part.
#include "data/crontab.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The base task most tests start from and alter one field at a time. The bits in days count from
// 0, so 0x22 is bits 1 and 5, which come out as "1,5" in the cron line. The end date and both
// month masks keep their defaults, written as zeros in kWeeklyLine.
CronTask Weekly() {
    CronTask t;
    t.type = 2;
    t.beginYear = 2024;
    t.beginMonth = 3;
    t.beginDay = 4;
    t.hour = 10;
    t.minute = 6;
    t.days = 0x22;
    t.every = 2;
    t.flags = 1;
    return t;
}

CronCommand Command() {
    CronCommand c;
    c.programFolder = "/opt/qn";
    c.program = "/opt/qn/qn-log-vazozaza";
    c.configHome = "/home/u/.cfg";
    return c;
}

// The exact text of Weekly(), so the two must change together. Dates and masks are padded to a
// fixed width, zeros included.
const char* const kWeeklyLine =
    "# task type=2 begin=2024-03-04 time=10:06 end=0000-00-00 days=0x22 every=2 months=0x000 monthdays=0x00000000 "
    "flags=1";

}  // namespace

// Writing and reading are each compared with the same literal, not only with each other, so
// matching mistakes in both directions cannot cancel out.
TEST(CrontabTaskLine, WrittenAndReadBack) {
    EXPECT_EQ(FormatTaskLine(Weekly()), kWeeklyLine);
    CronTask read;
    ASSERT_TRUE(ParseTaskLine(kWeeklyLine, &read));
    EXPECT_EQ(read, Weekly());
    // A task without a trigger is written with its flags alone. The variable read still holds the
    // weekly task here, so HasTrigger() being false also shows that parsing clears what was there
    // before.
    CronTask bare;
    bare.flags = 4;
    EXPECT_EQ(FormatTaskLine(bare), "# task flags=4");
    ASSERT_TRUE(ParseTaskLine("# task flags=4", &read));
    EXPECT_FALSE(read.HasTrigger());
    EXPECT_EQ(read.flags, 4);
}

TEST(CrontabTaskLine, RefusesWhatIsNotOneOfOurs) {
    const std::string good = kWeeklyLine;
    // Each long entry departs from kWeeklyLine in one place. Several sit just past a limit: hour
    // 24, minute 60, days bit 7 where a week uses bits 0 to 6, months bit 12 where a year uses
    // bits 0 to 11. The last differs only by a trailing space.
    const char* const bad[] = {
        "",
        "# task",
        "# task type=2",                                      // a trigger needs every key
        "# task flags=1 flags=1",                             // twice
        "# task flags=1 colour=red",                          // unknown key
        "# task flags=x",
        "# task flags=256",
        "#task flags=1",
        "# task type=4 begin=2024-03-04 time=10:06 end=0000-00-00 days=0x22 every=2 months=0x000 monthdays=0x00000000 flags=1",
        "# task type=2 begin=2024-13-04 time=10:06 end=0000-00-00 days=0x22 every=2 months=0x000 monthdays=0x00000000 flags=1",
        "# task type=2 begin=2024-03-04 time=24:06 end=0000-00-00 days=0x22 every=2 months=0x000 monthdays=0x00000000 flags=1",
        "# task type=2 begin=2024-03-04 time=10:60 end=0000-00-00 days=0x22 every=2 months=0x000 monthdays=0x00000000 flags=1",
        "# task type=2 begin=2024-03-04 time=10:06 end=0000-00-00 days=0x80 every=2 months=0x000 monthdays=0x00000000 flags=1",
        "# task type=2 begin=2024-03-04 time=10:06 end=0000-00-00 days=0x22 every=0 months=0x000 monthdays=0x00000000 flags=1",
        "# task type=2 begin=2024-03-04 time=10:06 end=0000-00-00 days=0x22 every=2 months=0x1000 monthdays=0x00000000 flags=1",
        "# task type=2 begin=2024-03-04 time=10:06 end=0000-00-00 days=0x22 every=2 months=0x000 monthdays=0xffffffffff flags=1",
        "# task type=2 begin=2024-03-04 time=10:06 end=0000-00-00 days=0x22 every=2 months=0x000 monthdays=0x00000000 flags=1 ",
    };
    for (const char* line : bad) {
        CronTask t;
        EXPECT_FALSE(ParseTaskLine(line, &t)) << line;
    }
}

TEST(CrontabCronLine, TimeFieldsOfEachType) {
    // The same task is changed step by step, so each case inherits the fields set by those before
    // it.
    CronTask t = Weekly();
    std::string line;
    const std::string command =
        " cd '/opt/qn' && exec env XDG_CONFIG_HOME='/home/u/.cfg' '/opt/qn/qn-log-vazozaza' --scheduled --if-due ";
    ASSERT_TRUE(BuildCronLine(t, Command(), &line));
    // Minute comes before hour, as cron expects. The quoted argument at the end joins type, begin
    // date and interval: 2:2024-03-04:2.
    EXPECT_EQ(line, "6 10 * * 1,5" + command + "'2:2024-03-04:2'");
    // Day 4 and month 3 now come from the begin date. The field every is still 2, yet the argument
    // ends in 1, as the interval is carried only for the weekly case here.
    t.type = 0;
    ASSERT_TRUE(BuildCronLine(t, Command(), &line));
    EXPECT_EQ(line, "6 10 4 3 *" + command + "'0:2024-03-04:1'");
    t.type = 1;
    t.minute = 0;
    t.hour = 0;
    ASSERT_TRUE(BuildCronLine(t, Command(), &line));
    EXPECT_EQ(line, "0 0 * * *" + command + "'1:2024-03-04:1'");
    t.type = 3;
    // Mask bits count from 0 while cron counts from 1, so bits 0, 14 and 30 become days 1, 15 and
    // 31, and month bits 0 and 6 become 1 and 7.
    t.monthDays = (1u << 0) | (1u << 14) | (1u << 30);
    t.months = (1u << 0) | (1u << 6);
    // With flags 4 in place of 1 the whole line is still built, but behind a # that keeps cron
    // from running it.
    t.flags = 4;
    ASSERT_TRUE(BuildCronLine(t, Command(), &line));
    EXPECT_EQ(line, "#0 0 1,15,31 1,7 *" + command + "'3:2024-03-04:1'");
}

TEST(CrontabCronLine, RefusesWhatCronCannotRunSafely) {
    // A marker value: a refused build must leave the output as it was, which is checked once after
    // all the refusals.
    std::string line = "untouched";
    CronTask noDay = Weekly();
    noDay.days = 0;
    EXPECT_FALSE(BuildCronLine(noDay, Command(), &line));
    CronTask noMonth = Weekly();
    noMonth.type = 3;
    noMonth.monthDays = 1;
    EXPECT_FALSE(BuildCronLine(noMonth, Command(), &line));
    CronTask bare;
    EXPECT_FALSE(BuildCronLine(bare, Command(), &line));
    // A line break inside a path would end the entry and let the rest be read as a cron job of its
    // own.
    CronCommand newline = Command();
    newline.program = "/opt/qn\n* * * * * rm -rf ~/x";
    EXPECT_FALSE(BuildCronLine(Weekly(), newline, &line));
    EXPECT_EQ(line, "untouched");
    // Quotes and cron's % stay inside the one quoted value.
    CronCommand odd = Command();
    // The apostrophe closes the quoted text, is added escaped, and reopens it. The % gets a
    // backslash because cron takes a bare one as a line end.
    odd.programFolder = "/opt/it's 100%";
    // With no configuration folder the XDG_CONFIG_HOME assignment is dropped, so env is followed
    // directly by the program.
    odd.configHome.clear();
    ASSERT_TRUE(BuildCronLine(Weekly(), odd, &line));
    EXPECT_NE(line.find(" cd '/opt/it'\\''s 100\\%' && exec env '/opt/qn/"), std::string::npos) << line;
}

TEST(CrontabBlock, FoundReplacedAndRemovedLeavingOtherLinesAlone) {
    const std::string before = "MAILTO=\"\"\n# my own jobs\n*/5 * * * * /usr/bin/true\n";
    const std::string after = "\n0 3 * * 0 /usr/bin/backup\n";
    // The cron line here is commented out and its command is arbitrary, yet the block counts as
    // present.
    const std::string block = std::string("# QN Log Vazozaza BEGIN\n#  This is a schedule task from Quillane Log Vazozaza.\n") +
                              kWeeklyLine + "\n#6 10 * * 1,5 anything\n# QN Log Vazozaza END\n";
    const std::string text = before + block + after;
    CrontabBlock found = FindTaskBlock(text);
    ASSERT_EQ(found.state, CrontabBlock::State::kPresent);
    // The range runs from begin up to but not including end and takes in the END line's own line
    // break, so cutting it out joins before and after exactly.
    EXPECT_EQ(text.substr(found.begin, found.end - found.begin), block);
    EXPECT_EQ(found.task, Weekly());
    EXPECT_EQ(RemoveTaskBlock(text, found), before + after);

    // Only the type changes, so days and every keep their weekly values. Reading back an equal
    // task shows that the task line stores them even for a type whose cron line leaves them out.
    CronTask daily = Weekly();
    daily.type = 1;
    std::string replaced;
    ASSERT_TRUE(ReplaceTaskBlock(text, found, daily, Command(), &replaced));
    EXPECT_EQ(replaced.substr(0, before.size()), before);
    EXPECT_EQ(replaced.substr(replaced.size() - after.size()), after);
    const CrontabBlock again = FindTaskBlock(replaced);
    ASSERT_EQ(again.state, CrontabBlock::State::kPresent);
    EXPECT_EQ(again.task, daily);

    // Appended to a crontab whose last line has no line end: that line ends before the block.
    std::string appended;
    // An absent block is passed in as found, which makes the replacement an append.
    ASSERT_TRUE(ReplaceTaskBlock("0 1 * * * x", FindTaskBlock("0 1 * * * x"), daily, Command(), &appended));
    EXPECT_EQ(appended.substr(0, 12), "0 1 * * * x\n");
    EXPECT_EQ(FindTaskBlock(appended).state, CrontabBlock::State::kPresent);
    EXPECT_EQ(FindTaskBlock("").state, CrontabBlock::State::kAbsent);
}

TEST(CrontabBlock, DamagedBlocksAreSeenAsDamaged) {
    const std::string begin = "# QN Log Vazozaza BEGIN\n";
    const std::string comment = "#  This is a schedule task from Quillane Log Vazozaza.\n";
    const std::string end = "# QN Log Vazozaza END\n";
    const std::string task = std::string(kWeeklyLine) + "\n";
    const std::string cron = "6 10 * * 1,5 x\n";
    // Each case is assembled from the well-formed pieces above with one thing wrong in the order,
    // number or content of the lines. The second block in the two-block case has no cron line
    // because its task has no trigger.
    const std::string cases[] = {
        begin + comment + task + cron,                                // no END
        end + begin + comment + task + cron + end,                    // END before BEGIN
        begin + comment + task + cron + end + begin + comment + "# task flags=1\n" + end,  // two blocks
        begin + comment + "# task type=2\n" + cron + end,             // bad task line
        begin + comment + task + end,                                 // a trigger without its cron line
        begin + comment + "# task flags=1\n" + cron + end,            // a cron line without a trigger
        begin + comment + task + cron + "extra\n" + end,              // a line too many
        begin + task + cron + end,                                    // no comment
        begin + begin + comment + task + cron + end,
    };
    for (const std::string& text : cases) EXPECT_EQ(FindTaskBlock(text).state, CrontabBlock::State::kDamaged) << text;
}
