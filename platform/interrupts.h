#pragma once
// What an interrupted program must not leave behind. Files being written, scratch folders and
// the process groups of programs started for the user register here while they live; when
// SIGINT, SIGTERM or SIGHUP arrives, a thread of its own removes the files and folders, ends the
// groups, and then lets the signal end the process with its usual status.
#include <mutex>
#include <string>
#include <vector>
#include <sys/types.h>

namespace marlquin::platform {

// Held while files are renamed into place, so that an interrupt never falls between the renames
// of files that belong together; the cleanup takes it before it removes anything.
std::recursive_mutex& cleanupLock();

void registerPartialFile(const std::string& path);
void forgetPartialFile(const std::string& path);
void registerScratchFolder(const std::string& path);
void forgetScratchFolder(const std::string& path);
void registerChildGroup(pid_t group);
void forgetChildGroup(pid_t group);

// Told on standard error when an interrupt ends the program, after the command is run (a program
// found on PATH and its arguments; none when empty), which is given ten seconds: what goes on
// without the program (a Slurm job), and how it was stopped or can be. One at a time.
void registerInterruptNote(const std::string& text, const std::vector<std::string>& command = {});
void forgetInterruptNote();

// Call first in main, before any thread starts: blocks the signals in every thread to come and
// starts the one that waits for them. A signal the program was started with ignored (nohup, a
// background job) stays ignored. SIGPIPE and SIGXFSZ are ignored: the writes they would end the
// program at fail instead.
void cleanUpOnInterrupt();

}  // namespace marlquin::platform
