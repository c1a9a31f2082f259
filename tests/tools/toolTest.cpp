// toolTest.cpp: the developer tool's output formats and usage errors, run as a reviewer would.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ToolRun {
    int status;
    std::string out;
};

ToolRun tool(const std::string& arguments)
{
    const std::string command = std::string(TILVERN_BIN_DIR) + "/tilvern-tool " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun r{-1, {}};
    if (!pipe)
        return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string firstLines(const std::string& s, int n)
{
    size_t at = 0;
    for (int i = 0; i < n && at != std::string::npos; ++i)
        at = s.find('\n', at + 1);
    return s.substr(0, at == std::string::npos ? s.size() : at + 1);
}

} // namespace

TEST(Tool, Rand)
{
    const ToolRun r = tool("rand --seed 0x4FCF3D22 --count 4");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "21595\n15550\n29484\n19472\n");
}

TEST(Tool, CutOfTheEmbeddedPuzzle)
{
    const ToolRun r = tool("cut");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(firstLines(r.out, 6), "0 26\n1 2e\n2 4e\n3 ae\n4 0e\n5 ee\n");
    EXPECT_NE(r.out.find("\n48 57\n49 bf\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n1439 "), std::string::npos);
}

TEST(Tool, ScatterOfTheEmbeddedPuzzle)
{
    const ToolRun r = tool("scatter");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(firstLines(r.out, 3), "1344 23.241765 23.746733\n1119 83.955372 34.585365\n883 151.833333 32.000000\n");
}

TEST(Tool, OtherGrids)
{
    const ToolRun row = tool("cut --columns 3 --rows 1 --seed 7 --width 90 --height 30");
    EXPECT_EQ(row.status, 0);
    EXPECT_EQ(std::count(row.out.begin(), row.out.end(), '\n'), 3);
    const ToolRun random = tool("scatter --columns 2 --rows 2 --random-scatter 1 --extend-board 0 --seed 3");
    EXPECT_EQ(random.status, 0);
    EXPECT_EQ(std::count(random.out.begin(), random.out.end(), '\n'), 4);
}

TEST(Tool, Knob)
{
    const ToolRun r = tool("knob --side 0 --socket 0 --origin 15,0 --box 10,10");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(firstLines(r.out, 1), "curve 16.333333 0.000000 18.333333 0.000000 18.166667 -2.500000\n");
    EXPECT_NE(r.out.find("\nclose 16.333333 0.000000 0.000000 0.000000 0.000000 0.000000\n"), std::string::npos);
}

TEST(Tool, BadArgumentsExitTwo)
{
    constexpr const char* bad[] = {
        "",
        "frobnicate",
        "rand --seed 1",
        "rand --seed x1 --count 2",
        "cut --columns 0",
        "cut --rows",
        "cut --colums 3",
        "knob --side 4 --socket 0 --origin 0,0 --box 1,1",
        "knob --side 0 --socket 0 --origin 0 --box 1,1",
        "scatter --random-scatter 2",
    };
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        EXPECT_EQ(tool(args).status, 2);
    }
}
