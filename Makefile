# make test  - check the layers' includes, install what is missing, build Debug with ASan/UBSan, run every test
# make play  - install what is missing, build the Release program folder alone (no test programs), start the game
# make lobby - build the lobby server (Release) and start the online service on 127.0.0.1 (scripts/online-lobby)
# make bench - build Release and run the benchmark programs
# make check-builds - build everything as GCC Release and with Clang (warnings are errors);
#                     the Clang build has the fuzz targets and runs each 30 s from its seeds;
#                     the step trace of all three builds must match byte for byte;
#                     a 10-game-minute match and a 10-game-minute game of two
#                     computer players played in GCC Release and in Clang:
#                     each build plays the other's recordings of them back to
#                     the other's checksums; three computer-player matches
#                     (check-ai-cases) on the Release build
# make check-ai-saves - two humans beside two computer players, saved twice,
#                     each save loaded by fresh machines, on the Release build
#                     check-builds makes (check-builds does not run it, for
#                     its time; ZV_MATCH_EARLY_SAVE=S adds a save at second S)
# make check-match-builds - those comparisons alone, on builds check-builds made
# make check-late-saves - three games saved at ten steps each, every save
#                     loaded by a fresh machine (check-builds runs it)
# make check-scenario-saves - a scenario game saved every ten seconds for a
#                     minute, each save continued by a fresh process
#                     (check-builds runs it)
# make check-whole-match - the thirty-game-minute whole match and its summary's
#                     figures, on the Release build (check-builds runs it beside
#                     the Clang build)
# make check-release-suite - every test program built as GCC Release, in a
#                     folder of its own, and the whole suite run on it (not in
#                     check-builds: it would take CI past its time)
# make check-under-load - make test while stress-ng keeps every core busy
#                     (the tests must not depend on how fast the machine
#                     runs; CI does not run it)
# make check-long-matches - that match and the four-player game in two teams
#                     played until the victory test ends it (up to an hour of
#                     game time, some twenty minutes), on the Release build
# make check-ai-matches - two computer players watched by an observer on
#                     every random-map type at every difficulty slider (up to
#                     an hour of game time each), on the Release build, in the
#                     match tests' three chains; prints each match's summary

JOBS ?= $(shell nproc)
GENERATOR ?= Ninja

.PHONY: check-ai-cases check-ai-saves
.PHONY: test play lobby bench check-under-load check-release-suite check-builds check-match-builds check-match-release check-match-clang check-match-clang-record check-match-clang-plays check-match-release-plays check-late-saves check-scenario-saves check-whole-match check-long-matches check-ai-matches deps clean

deps:
	scripts/install-deps

# The plays beyond those of every run (the online game's variants, over a
# minute and a half each, the LAN game saved, left and loaded by both
# programs started again, and the sample campaign's three scenarios played
# on screen with a picture at each step): check-builds plays them on its
# Release build.
LONG_PLAYS = OnlinePlay/OnlineTwoProgramVariant\.|LanPlay\.AGameSavedOnBothAndLoadedByBothProgramsStartedAgain|CampaignOnScreen\.TheSampleCampaignsThreeScenarios

# The benchmarks are built by the Release builds of check-builds and bench,
# not by the sanitizer build the tests run in.
test: deps
	scripts/check-layers
	cmake -S . -B build/debug -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF
	cmake --build build/debug -j $(JOBS)
	@echo "test: the tests from $$(date +%T)"
	JOBS=$(JOBS) scripts/run-tests build/debug -E '^($(LONG_PLAYS))'

# stress-ng, a tool of this target alone, is installed here, not with the
# project's packages.
check-under-load: deps
	scripts/install-deps stress-ng
	@stress-ng --cpu $$(nproc) --timeout 6h --quiet & load=$$!; \
	    echo "check-under-load: stress-ng ($$load) on $$(nproc) cores"; \
	    $(MAKE) --no-print-directory test; status=$$?; \
	    kill $$load; wait $$load 2>/dev/null; \
	    exit $$status

play: deps
	cmake -S . -B build/release -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target program
	scripts/play build/release

lobby: deps
	cmake -S . -B build/release -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target lobbyd
	scripts/online-lobby start --build build/release

bench: deps
	cmake -S . -B build/release -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)
	scripts/run-benchmarks build/release

check-release-suite: deps
	cmake -S . -B build/release-suite -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=OFF
	cmake --build build/release-suite -j $(JOBS)
	JOBS=$(JOBS) scripts/run-tests build/release-suite

# The Release and Clang builds build every library, program, benchmark and
# fuzz target, but of the test programs (which the sanitizer build of `make
# test` builds and runs) only the ones they run here: the random-map sample
# matrix, and in the Release build the play-throughs of a skirmish and of a
# LAN game through the real window, then the scenario made as the editor
# makes one played from the single-player screens and over the LAN, a
# scenario made page by page in the scenario editor (on a map of side 64), a
# campaign made in the campaign editor played from the menu, the LAN game
# saved and loaded again by both programs, the whole online path on screen
# (B resigning after thirty game seconds, ten in the sanitizer build) and
# the online two-program game's variants, all played beside the Clang build (the LAN lobby's other plays
# run in the sanitizer build only). The Clang build runs none of the plays
# on the game's displays: of these it builds the sample matrix's program
# alone (the matches' program is built in every build).
CHECK_TESTS = -DCORVANE_TEST_PROGRAMS='^test_(platform_rmap|halvenmoor_play_through|halvenmoor_lan_play|halvenmoor_online_play|halvenmoor_scenario_saves|halvenmoor_scenario_play_screen|halvenmoor_campaign_screen|halvenmoor_editor_screen)$$'
CLANG_TESTS = -DCORVANE_TEST_PROGRAMS='^test_platform_rmap$$'
CHECK_PLAYS = ^(PlayThrough\.|EditorMadeOnScreen\.|LanPlay\.TwoProgramsHostJoinPlayInStepAndLeave$$|ScenarioPlayOnScreen\.|CampaignOnScreen\.|LanPlay\.AScenarioChosenInTheLobbyIsPlayedInStepAndItsTriggerFiresAtOneTickOnBoth$$|OnlinePlay\.TwoProgramsSignUpTalkAndStartAPasswordGameOfTwo$$|$(LONG_PLAYS))
check-builds: deps
	@echo "check-builds: the Release build from $$(date +%T)"
	cmake -S . -B build/release -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release $(CHECK_TESTS)
	cmake --build build/release -j $(JOBS)
	# The test lists are read from the programs once, here: checks that start
	# side by side would otherwise each write them and read half of them.
	ctest --test-dir build/release -N > /dev/null
	cmake -S . -B build/clang -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release $(CLANG_TESTS) \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_BENCH=ON -DCORVANE_FUZZ=ON
	scripts/in-background build/whole-match $(MAKE) --no-print-directory check-whole-match
	# The plays on the game's displays run in their four chains (two of them
	# for the LAN and online programs), as in make test.
	scripts/in-background build/play-throughs env JOBS=3 ZV_EDITOR_MADE_SIDE=64 scripts/run-tests build/release -R '$(CHECK_PLAYS)'
	scripts/in-background build/match-release $(MAKE) --no-print-directory check-match-release
	scripts/in-background build/late-saves $(MAKE) --no-print-directory check-late-saves
	scripts/in-background build/ai-cases $(MAKE) --no-print-directory check-ai-cases
	@echo "check-builds: the Clang build from $$(date +%T)"
	cmake --build build/clang -j $(JOBS)
	@echo "check-builds: the checks from $$(date +%T)"
	# The Clang build's test lists, read once for the checks that start side
	# by side on it.
	ctest --test-dir build/clang -N > /dev/null
	# The scenario game's long form plays beside the checks that follow, not
	# after them all.
	scripts/in-background build/scenario-saves $(MAKE) --no-print-directory check-scenario-saves
	# The Clang build records its games, and plays the Release recordings
	# back, beside the fuzz runs (the recorded matches' machines wait on the
	# match's clock most of the time).
	scripts/in-background --wait build/match-release
	scripts/in-background build/match-record-clang $(MAKE) --no-print-directory check-match-clang-record
	scripts/in-background build/match-playback-clang $(MAKE) --no-print-directory check-match-clang-plays
	ctest --test-dir build/clang -L fuzz -j $(JOBS) --output-on-failure
	ctest --test-dir build/release -R SampleMatrix -j $(JOBS) --output-on-failure
	ctest --test-dir build/clang -R SampleMatrix -j $(JOBS) --output-on-failure
	cmake -S . -B build/debug -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF
	cmake --build build/debug -j $(JOBS) --target steptrace
	build/debug/game/steptrace > build/steptrace-gcc-debug.txt
	build/release/game/steptrace > build/steptrace-gcc-release.txt
	build/clang/game/steptrace > build/steptrace-clang.txt
	cmp build/steptrace-gcc-debug.txt build/steptrace-gcc-release.txt
	cmp build/steptrace-gcc-debug.txt build/steptrace-clang.txt
	scripts/in-background --wait build/match-record-clang
	$(MAKE) --no-print-directory check-match-release-plays
	scripts/in-background --wait build/match-playback-clang
	@echo "check-builds: waiting for the play-throughs and the whole match from $$(date +%T)"
	scripts/in-background --wait build/play-throughs
	scripts/in-background --wait build/whole-match
	scripts/in-background --wait build/late-saves
	scripts/in-background --wait build/ai-cases
	scripts/in-background --wait build/scenario-saves

# The end of check-builds: a ten-game-minute two-machine match, and a game of
# two computer players watched by an observer as long, in the GCC Release
# and the Clang build. Two live runs of one match need not be the same game
# (the host may join a tick's inputs in the order they arrive), so their
# logs are not compared with each other: the host records each game (both
# builds under one version text, which otherwise carries a sum of each
# build's own files), and each build plays the other's recordings back to
# the other's checksums. check-builds plays the Release games beside the
# Clang build, and the Clang games and the Clang playback of the Release
# recordings beside the fuzz runs; the Release build plays the Clang
# recordings back last.
MATCH_ENV = ZV_MATCH_VERSION=v1.0.builds ZV_MATCH_SECONDS=600
check-match-builds:
	$(MAKE) --no-print-directory check-match-release
	$(MAKE) --no-print-directory check-match-clang
MATCH_RECORDED = ^Match\.(TwoMachinesPlayTheSameMatch|AComputerPlayersGameIsRecordedForAnotherBuild)$$
MATCH_PLAYED = ^Match\.(AnotherBuildsRecordingPlaysBackToItsChecksums|TheComputerPlayersRecordingOfAnotherBuildPlaysBackToItsChecksums)$$
check-match-release:
	rm -rf build/match-logs-release
	$(MATCH_ENV) ZV_MATCH_LOGS=$(CURDIR)/build/match-logs-release \
	    ctest --test-dir build/release -R '$(MATCH_RECORDED)' -j 4 --no-tests=error --output-on-failure
check-match-clang:
	scripts/in-background build/match-playback-clang $(MAKE) --no-print-directory check-match-clang-plays
	$(MAKE) --no-print-directory check-match-clang-record
	$(MAKE) --no-print-directory check-match-release-plays
	scripts/in-background --wait build/match-playback-clang
check-match-clang-record:
	rm -rf build/match-logs-clang
	$(MATCH_ENV) ZV_MATCH_LOGS=$(CURDIR)/build/match-logs-clang \
	    ctest --test-dir build/clang -R '$(MATCH_RECORDED)' -j 4 --no-tests=error --output-on-failure
check-match-clang-plays:
	$(MATCH_ENV) ZV_MATCH_PLAYBACK=$(CURDIR)/build/match-logs-release ZV_MATCH_BUILD=clang \
	    ctest --test-dir build/clang -R '$(MATCH_PLAYED)' -j 4 --no-tests=error --output-on-failure
check-match-release-plays:
	$(MATCH_ENV) ZV_MATCH_PLAYBACK=$(CURDIR)/build/match-logs-clang ZV_MATCH_BUILD=release \
	    ctest --test-dir build/release -R '$(MATCH_PLAYED)' -j 4 --no-tests=error --output-on-failure

# Three games on the Release build, each saved at ten steps (among them
# right after a unit's death and a building's completion), each save loaded
# by a fresh machine that must go on with the unbroken game's checksums.
check-late-saves:
	ZV_MATCH_SAVES=1 ctest --test-dir build/release -R "Match.TenSavesOverEachOfThreeGames" --no-tests=error --output-on-failure

# A scenario game of sixty seconds on the Release build, saved every ten,
# each save continued by a fresh process to the unbroken game's checksums.
check-scenario-saves:
	ZV_SCENARIO_SAVES=long ctest --test-dir build/release -R "ScenarioSaves\\." --no-tests=error --output-on-failure

# The whole match of thirty game minutes, whose figures only a game of that
# length reaches, on the Release build; check-long-matches plays the
# four-player game to its end besides.
# It prints the game's own summary of the match whether or not it passes.
check-whole-match:
	@ZV_MATCH_SECONDS=1800 ctest --test-dir build/release \
	    -R "Match\.AWholeMatchGathersBuildsTrainsAdvancesAndFights" -V > build/whole-match-run.log 2>&1; \
	    status=$$?; \
	    if [ $$status -ne 0 ]; then tail -n 300 build/whole-match-run.log; fi; \
	    grep -E "summary: |tests passed|Total Test time" build/whole-match-run.log; \
	    exit $$status
check-long-matches:
	@ZV_MATCH_SECONDS=1800 ctest --test-dir build/release \
	    -R "Match\.(AWholeMatchGathersBuildsTrainsAdvancesAndFights|FourPlayersInTwoTeamsPlayUntilTheVictoryTestEndsTheGame)" \
	    -V > build/long-matches-run.log 2>&1; \
	    status=$$?; \
	    if [ $$status -ne 0 ]; then tail -n 300 build/long-matches-run.log; fi; \
	    grep -E "summary: |Test #|tests passed|Total Test time" build/long-matches-run.log; \
	    exit $$status

# Each map type's ten sliders run in the chain of their own: the three at
# once, each case's summary printed whether or not it passes.
check-ai-matches:
	cmake -S . -B build/release -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target halvenmoor_match_peer test_halvenmoor_match
	@ZV_AI_MATRIX=1 ctest --test-dir build/release -R "Match\.ComputerPlayersMatrix" -j 6 --no-tests=error \
	    -V > build/ai-matches-run.log 2>&1; \
	    status=$$?; \
	    if [ $$status -ne 0 ]; then grep -E "Failure|Expected|Which is|trace:|ZVMatchTest" build/ai-matches-run.log | tail -n 300; fi; \
	    grep -E "matrix: |Test #|tests passed|Total Test time" build/ai-matches-run.log; \
	    exit $$status

# Three cases of that matrix on the Release build (check-builds runs them):
# Continental at slider 2, Islands at 6, Plains at 10, each in its map
# type's chain, each case's summary printed whether or not it passes.
check-ai-cases:
	@ZV_AI_BUILDS=1 ctest --test-dir build/release -R "Match\.ComputerPlayersOn(Continental|Islands|Plains)At" -j 6 \
	    --no-tests=error -V > build/ai-cases-run.log 2>&1; \
	    status=$$?; \
	    if [ $$status -ne 0 ]; then grep -E "Failure|Expected|Which is|trace:|ZVMatchTest" build/ai-cases-run.log | tail -n 200; fi; \
	    grep -E "matrix: |Test #|tests passed|Total Test time" build/ai-cases-run.log; \
	    exit $$status

# Two machines, a scripted human on each and two computer players, thirty
# game minutes, saved by every machine at ten and twenty, each save loaded
# by two fresh machines, on the Release build that check-builds makes.
check-ai-saves:
	ZV_AI_BUILDS=1 ctest --test-dir build/release -R "Match\.TwoHumansAndTwoComputerPlayers" --no-tests=error --output-on-failure

clean:
	rm -rf build
