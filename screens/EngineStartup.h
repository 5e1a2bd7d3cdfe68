#pragma once
#include <string>

// The program's engine without a window: the parts of the start-up and of the
// exit that are not about windows. The program's start-up calls StartEngine
// once the database is open and StopEngine before it closes the database;
// tests and benchmarks call the same two functions.
//
// StartEngine runs, in this order:
//   1. the symbol cache, loaded;
//   2. the corporate-action engine (CorpActionEngine::Create);
//   3. the group manager (CreateGroupManager);
//   4. the client's preferences: the named client is selected in the session,
//      which loads its preferences (the matching method, the wash-sale switch
//      and the wash lot interval reach the group manager), its account report
//      choices and its page data;
//   5. the client's groupings (LoadGroups, which lets the engine re-apply
//      every corporate action);
//   6. the edit rule of stored transactions (InstallTransEditRestriction).
// From then on every completed change of stored data is followed up (see
// ChangeNotification.h), and every new data set (another client, a restore)
// gets its groupings opened afresh.
//
// StopEngine undoes them in the reverse order: the follow-ups stop, the edit
// rule goes back to the stored data, the client's preferences are saved, and
// the group manager (with the group locker), the engine, the event cache and
// the symbol cache are deleted. Both run on the user-interface thread.

// False when the symbol cache cannot be loaded or the client cannot be
// selected; what was started is then stopped again. True at once when the
// engine already runs.
bool StartEngine(const std::string& clientName = "default");
void StopEngine();
// True between a successful StartEngine and StopEngine.
bool IsEngineStarted();
// True while the engine starts and while it runs: the engine opens the
// groupings of every data set itself (once, in step 5 while it starts), so a
// screen told of new data leaves them to it.
bool EngineOpensGroupings();
// Opens the groupings of the current data set afresh (LoadGroups, with every
// corporate action re-applied); false when there is no group manager.
bool OpenEngineGroupings();
// Makes the year of the current client's earliest trade the first entry of
// the year lists (FirstYear) and records its latest trade's year; the year
// that the application's criteria remember is settled against the lists
// (YearOfLists): kept when they offer it, else "All". True when the first
// entry changed.
bool RefreshFirstTradeYear();
