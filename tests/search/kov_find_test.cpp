// kov find over folders made with kov: which documents a query finds and in
// which order, the text around the words, and the word index kept up to
// date with the folder whatever changed it, or made anew when damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/kovrun.h"

namespace {

class KovFind : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("quorvane-kov-find");
        ASSERT_FALSE(dir.empty());
        cache.reset(new ScopedEnv("XDG_CACHE_HOME", (dir + "/cache").c_str()));
        ASSERT_EQ(RunKov(dir, {"new", "F.KOV"}).status, 0);
        // 1: the accented words, and the two words once each.
        Add("F.KOV", "a.txt",
            "To: Jane Smith\r\nSubject: Boiler repair\r\n\r\nLa chaudière est réparée. Toner cartridges ordered.\r\n",
            "2024-03-15");
        // 2: the two words three times and in its subject.
        Add("F.KOV", "b.txt",
            "Subject: Toner order\r\n\r\nToner cartridges: we need toner cartridges, and more toner cartridges.\r\n",
            "2024-07-01");
        // 3: one of the words only, and words to stem.
        Add("F.KOV", "c.txt", "From: Bob\r\n\r\nThe cartridges of ink. Running and jumping.\r\n", "2023-12-31");
    }
    void TearDown() override
    {
        cache.reset();
        RemoveTree(dir);
    }
    void Add(const std::string& folder, const std::string& name, const std::string& bytes, const std::string& date)
    {
        WriteFile(dir + "/" + name, bytes);
        KovResult r = RunKov(dir, {"add", folder, name, "--date=" + date});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Files `count` notes N0.TXT ... into F.KOV at once, note i holding
    // "note number ni of many".
    void AddNotes(int count)
    {
        std::string many = dir + "/many";
        ASSERT_EQ(RunCommand("mkdir '" + many + "'").status, 0);
        for (int i = 0; i < count; i++)
            WriteFile(many + "/N" + std::to_string(i) + ".TXT",
                      "note number n" + std::to_string(i) + " of many\n");
        KovResult r = RunKov(dir, {"add", "F.KOV", "-r", "many", "--no-progress"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The IDs of the hits of `query`, in their order, from the tsv rows.
    std::vector<std::string> Found(const std::string& query, const std::vector<std::string>& folders = {"F.KOV"})
    {
        std::vector<std::string> args = {"find", "--format=tsv"};
        args.insert(args.end(), folders.begin(), folders.end());
        args.push_back("--");
        args.push_back(query);
        KovResult r = RunKov(dir, args);
        EXPECT_TRUE(r.status == 0 || r.status == 1) << query << ": " << r.err;
        std::vector<std::string> ids;
        std::stringstream s(r.out);
        std::string line;
        std::getline(s, line);  // the header
        while (std::getline(s, line)) {
            std::stringstream row(line);
            std::string folder, id;
            std::getline(row, folder, '\t');
            std::getline(row, id, '\t');
            ids.push_back(folders.size() > 1 ? folder + ":" + id : id);
        }
        return ids;
    }
    // The snippet of each hit of `query`, in their order.
    std::vector<std::string> Snippets(const std::string& query)
    {
        KovResult r = RunKov(dir, {"find", "--format=tsv", "F.KOV", "--", query});
        EXPECT_TRUE(r.status == 0 || r.status == 1) << query << ": " << r.err;
        std::vector<std::string> snippets;
        std::stringstream s(r.out);
        std::string line;
        std::getline(s, line);  // the header
        while (std::getline(s, line)) snippets.push_back(line.substr(line.rfind('\t') + 1));
        return snippets;
    }
    // Waits until the folder file was last changed long enough ago that a
    // later change cannot leave its times as they are: the word index then
    // notes the file and answers the next queries without reading it.
    void WaitUntilSettled(const std::string& folder)
    {
        for (int tries = 0; tries < 100; tries++) {
            struct stat st;
            ASSERT_EQ(stat((dir + "/" + folder).c_str(), &st), 0);
            time_t last = std::max(st.st_mtime, st.st_ctime);
            if (std::time(nullptr) - last >= 3) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FAIL() << folder << " never settled";
    }
    static std::vector<std::string> Sorted(std::vector<std::string> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::string IndexRoot() const
    {
        return dir + "/cache/quorvane/words";
    }
    std::string dir;
    std::unique_ptr<ScopedEnv> cache;
};

TEST_F(KovFind, QueriesFindTheDocumentsThatHoldTheirWords)
{
    const struct {
        const char* query;
        std::vector<std::string> ids;  // in any order
    } cases[] = {
        {"cartridges toner", {"1", "2"}},
        {"toner cartridges", {"1", "2"}},
        {"\"toner cartridges\"", {"1", "2"}},
        {"\"cartridges toner\"", {}},
        {"toner -chaudiere", {"2"}},
        // Only words left out: every document but those that hold them.
        {"-chaudiere", {"2", "3"}},
        {"-chaudiere -ink", {"2"}},
        {"-\"toner cartridges\"", {"3"}},
        {"NOT chaudiere", {"2", "3"}},
        {"chaudiere OR ink", {"1", "3"}},
        {"chaudiere", {"1"}},
        {"CHAUDIÈRE", {"1"}},
        {"reparee", {"1"}},
        {"run jumped", {"3"}},
        {"cartridge", {"1", "2", "3"}},
        {"subject:toner", {"2"}},
        {"subject:cartridges", {}},
        {"to:smith", {"1"}},
        {"from:bob", {"3"}},
        {"name:c.txt", {"3"}},
        {"id:3", {"3"}},
        {"id:3 toner", {}},
        {"date:2024-01..2024-06", {"1"}},
        {"date:2024", {"1", "2"}},
        {"date:2024-07-01", {"2"}},
        {"date:..2023 cartridges", {"3"}},
        {"nowhere", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Sorted(Found(c.query)), c.ids) << c.query;
}

TEST_F(KovFind, ADocumentWithTheWordsOftenAndInItsSubjectRanksFirst)
{
    EXPECT_EQ(Found("toner cartridges"), (std::vector<std::string>{"2", "1"}));
    KovResult r = RunKov(dir, {"find", "F.KOV", "--limit=1", "toner cartridges", "--format=tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
}

TEST_F(KovFind, EachHitHasItsFieldsAndTheWordsMarkedInItsText)
{
    KovResult r = RunKov(dir, {"find", "F.KOV", "chaudiere", "--format=json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"folder\":\"F.KOV\",\"id\":1,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"date\":\"2024-03-15\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"to\":\"Jane Smith\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"subject\":\"Boiler repair\""), std::string::npos) << r.out;
    // The text as the document has it, accents and all.
    EXPECT_NE(r.out.find("La [chaudière] est réparée."), std::string::npos) << r.out;

    r = RunKov(dir, {"find", "F.KOV", "ink"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("F.KOV  3  2023-12-31  c txt  Bob"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n    "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("of [ink]."), std::string::npos) << r.out;
}

TEST_F(KovFind, TheSnippetOfACachedTextIsMadeAnewWhenTheCacheLostIt)
{
    // A mail, whose text is its decoded body: the stored bytes say
    // "chaudi=C3=A8re".
    Add("F.KOV", "m.eml",
        "From: Ann <ann@example.org>\r\nTo: Bob\r\nSubject: Heating\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "La chaudi=C3=A8re a besoin d'un thermostat neuf.\r\n",
        "2024-04-04");
    const char* marked = "La [chaudière] a besoin d'un [thermostat] neuf.";
    std::vector<std::string> snippets = Snippets("thermostat chaudiere");
    ASSERT_EQ(snippets.size(), 1u);
    EXPECT_NE(snippets[0].find(marked), std::string::npos) << snippets[0];
    std::string texts = dir + "/cache/quorvane/text";
    ASSERT_TRUE(Exists(texts));
    RemoveTree(texts);
    snippets = Snippets("thermostat chaudiere");
    ASSERT_EQ(snippets.size(), 1u);
    EXPECT_NE(snippets[0].find(marked), std::string::npos) << snippets[0];
    // Made of the stored bytes again, and cached again.
    EXPECT_FALSE(DirEntries(texts).empty());
}

TEST_F(KovFind, TheSnippetOfALongTextShowsItsWordsFarFromItsBeginning)
{
    std::string filler;
    // Brackets of its own too, as the marks are off a terminal.
    while (filler.size() < 40000) filler += "plain [filler] words and more of them\n";
    // The words far from the beginning, where the best window is not
    // looked for.
    Add("F.KOV", "long.txt", filler + "The zeppelin hangar stood.\n" + filler, "2024-01-01");
    std::vector<std::string> snippets = Snippets("zeppelin hangar");
    ASSERT_EQ(snippets.size(), 1u);
    EXPECT_NE(snippets[0].find("[zeppelin] [hangar] stood."), std::string::npos) << snippets[0];
}

TEST_F(KovFind, AHitWhoseBytesTheFolderNoLongerHoldsShowsItsSubject)
{
    std::vector<std::string> snippets = Snippets("chaudiere cartridges");
    ASSERT_EQ(snippets.size(), 1u);
    EXPECT_NE(snippets[0].find("La [chaudière] est réparée. Toner [cartridges] ordered."), std::string::npos)
        << snippets[0];
    // The stored text changed under the index, its entry as it was.
    std::string folder = ReadFile(dir + "/F.KOV");
    size_t at = folder.find("est réparée");
    ASSERT_NE(at, std::string::npos);
    Patch(dir + "/F.KOV", (long)at, "was");
    EXPECT_EQ(Snippets("chaudiere cartridges"), std::vector<std::string>{"Boiler repair"});
}

TEST_F(KovFind, ATextsControlCharactersNeverReachTheTerminal)
{
    Add("F.KOV", "esc.txt", "Plain words \x1b[2J cleared \x07 rung\r\n", "2024-01-01");
    KovResult r = RunKov(dir, {"find", "F.KOV", "cleared"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
}

TEST_F(KovFind, TheLanguageKeyChoosesTheStemmer)
{
    Add("F.KOV", "fr.txt", "Les chevaux courent.\r\n", "2024-01-01");
    EXPECT_TRUE(Found("cheval").empty());
    WriteFile(dir + "/WIN.INI", "[KOV]\nLanguages=french\n");
    EXPECT_EQ(Found("cheval"), std::vector<std::string>{"4"});
    WriteFile(dir + "/WIN.INI", "[KOV]\nOcrLanguages=fra+eng\n");
    EXPECT_EQ(Found("cheval"), std::vector<std::string>{"4"});
}

TEST_F(KovFind, TheIndexFollowsAddsDeletesAndCompaction)
{
    ASSERT_EQ(Sorted(Found("toner")), (std::vector<std::string>{"1", "2"}));
    // Each change is made by another kov, as another writer would make it.
    Add("F.KOV", "d.txt", "Toner for the new printer.\r\n", "2024-02-02");
    EXPECT_EQ(Sorted(Found("toner")), (std::vector<std::string>{"1", "2", "4"}));
    ASSERT_EQ(RunKov(dir, {"delete", "F.KOV", "2"}).status, 0);
    EXPECT_EQ(Sorted(Found("toner")), (std::vector<std::string>{"1", "4"}));
    KovResult r = RunKov(dir, {"compact", "F.KOV", "--purge-deleted"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Sorted(Found("toner")), (std::vector<std::string>{"1", "4"}));
    EXPECT_EQ(Found("printer"), std::vector<std::string>{"4"});
    // The texts moved within the new file, and the snippets follow them.
    EXPECT_EQ(Snippets("printer"), std::vector<std::string>{"Toner for the new [printer]."});
    // One index for the folder, kept across the compaction's new file.
    EXPECT_EQ(DirEntries(IndexRoot()).size(), 1u);
}

TEST_F(KovFind, AFolderIndexedWhenItHadSettledStillShowsAnotherWritersDelete)
{
    WaitUntilSettled("F.KOV");
    ASSERT_EQ(Sorted(Found("toner")), (std::vector<std::string>{"1", "2"}));
    ASSERT_EQ(Sorted(Found("toner")), (std::vector<std::string>{"1", "2"}));
    // A delete only marks the entry: the file keeps its length.
    long length = FileSize(dir + "/F.KOV");
    ASSERT_EQ(RunKov(dir, {"delete", "F.KOV", "2"}).status, 0);
    ASSERT_EQ(FileSize(dir + "/F.KOV"), length);
    WaitUntilSettled("F.KOV");
    EXPECT_EQ(Found("toner"), std::vector<std::string>{"1"});
    // And at once.
    ASSERT_EQ(RunKov(dir, {"delete", "F.KOV", "1"}).status, 0);
    EXPECT_TRUE(Found("toner").empty());
}

TEST_F(KovFind, AFolderIndexedWhenItHadSettledStillShowsAnotherFileInItsPlace)
{
    // The folder as it stands, times and all, then changed.
    ASSERT_EQ(RunCommand("cp -p '" + dir + "/F.KOV' '" + dir + "/OLD.KOV'").status, 0);
    ASSERT_EQ(RunKov(dir, {"delete", "F.KOV", "2"}).status, 0);
    WaitUntilSettled("F.KOV");
    ASSERT_EQ(Found("toner"), std::vector<std::string>{"1"});
    ASSERT_EQ(Found("toner"), std::vector<std::string>{"1"});
    ASSERT_EQ(rename((dir + "/OLD.KOV").c_str(), (dir + "/F.KOV").c_str()), 0);
    WaitUntilSettled("F.KOV");
    EXPECT_EQ(Sorted(Found("toner")), (std::vector<std::string>{"1", "2"}));
    Add("F.KOV", "d.txt", "Toner for the new printer.\r\n", "2024-02-02");
    EXPECT_EQ(Sorted(Found("toner")), (std::vector<std::string>{"1", "2", "4"}));
}

TEST_F(KovFind, ADamagedOrDeletedIndexIsMadeAnew)
{
    ASSERT_EQ(Sorted(Found("toner")), (std::vector<std::string>{"1", "2"}));
    std::vector<std::string> indexes = DirEntries(IndexRoot());
    ASSERT_EQ(indexes.size(), 1u);
    std::string index = IndexRoot() + "/" + indexes[0];
    // Each of its tables cut short in turn, as a full disk leaves it, then
    // all of them replaced.
    for (const char* table : {"postlist.glass", "termlist.glass", "docdata.glass", "position.glass"}) {
        std::string bytes = ReadFile(index + "/" + table);
        ASSERT_GT(bytes.size(), 20u) << table;
        WriteFile(index + "/" + table, bytes.substr(0, bytes.size() / 2));
        KovResult r = RunKov(dir, {"find", "F.KOV", "toner", "--format=json"});
        EXPECT_EQ(r.status, 0) << table << ": " << r.err;
        EXPECT_NE(r.out.find("\"subject\":\"Toner order\""), std::string::npos) << table << ": " << r.out;
    }
    for (const std::string& file : DirEntries(index)) WriteFile(index + "/" + file, "not an index");
    EXPECT_EQ(Sorted(Found("toner")), (std::vector<std::string>{"1", "2"}));
    RemoveTree(IndexRoot());
    EXPECT_EQ(Sorted(Found("toner")), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(Exists(index));
}

TEST_F(KovFind, AnIndexMadeOfManyDocumentsIsCompactedInItsPlace)
{
    AddNotes(1200);
    std::vector<std::string> hit = Found("n777");
    ASSERT_EQ(hit.size(), 1u);
    EXPECT_EQ(Found("number").size(), 20u);
    EXPECT_EQ(DirEntries(IndexRoot()).size(), 1u);
    // Brought up to date again after the compaction.
    ASSERT_EQ(RunKov(dir, {"delete", "F.KOV", hit[0]}).status, 0);
    EXPECT_TRUE(Found("n777").empty());
    EXPECT_EQ(Found("toner -n777").size(), 2u);
}

TEST_F(KovFind, ACompactedIndexKeepsTheIDsOfAFolderThatLostItsFirstDocuments)
{
    ASSERT_EQ(Sorted(Found("toner")), (std::vector<std::string>{"1", "2"}));
    ASSERT_EQ(RunKov(dir, {"delete", "F.KOV", "1"}).status, 0);
    ASSERT_EQ(RunKov(dir, {"delete", "F.KOV", "2"}).status, 0);
    AddNotes(1100);
    // Made of more documents at once than are compacted after.
    EXPECT_EQ(Found("ink"), std::vector<std::string>{"3"});
    KovResult r = RunKov(dir, {"list", "F.KOV", "--format=tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    size_t at = r.out.find("\tN0.TXT\t");
    ASSERT_NE(at, std::string::npos) << r.out.substr(0, 400);
    size_t line = r.out.rfind('\n', at) + 1;
    EXPECT_EQ(Found("n0"), std::vector<std::string>{r.out.substr(line, r.out.find('\t', line) - line)});
}

TEST_F(KovFind, SeveralFoldersAreRankedTogether)
{
    ASSERT_EQ(RunKov(dir, {"new", "G.KOV"}).status, 0);
    Add("G.KOV", "g.txt", "Subject: Toner\r\n\r\nToner toner toner cartridges cartridges cartridges toner.\r\n",
        "2024-05-05");
    std::vector<std::string> hits = Found("toner cartridges", {"F.KOV", "G.KOV"});
    EXPECT_EQ(Sorted(hits), (std::vector<std::string>{"F.KOV:1", "F.KOV:2", "G.KOV:1"}));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[2], "F.KOV:1");
}

TEST_F(KovFind, BadUsageIsToldAndAFolderThatCannotBeOpenedFails)
{
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"find", "F.KOV"}, 2, "find takes FOLDER... and QUERY"},
        {{"find", "--limit=0", "F.KOV", "toner"}, 2, "--limit takes a number"},
        {{"find", "--format=xml", "F.KOV", "toner"}, 2, "--format takes columns, tsv or json"},
        {{"find", "MISSING.KOV", "toner"}, 1, "MISSING.KOV"},
    };
    for (const auto& c : cases) {
        KovResult r = RunKov(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
