/* The attacker of the link race test, on the Linux side: the moment the first
 * file in a watched folder is deleted, it moves a folder away and puts a
 * symbolic link to another folder in its place. Wine cannot make such a link
 * from a Windows program. Its state goes to a status file: "ready" once it
 * watches, then "swapped" or "failed: reason".
 *   swap-watcher WATCHED VICTIM MOVED-TO LINK-TARGET STATUS */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

/* Replaces the status file's content at once (written aside, then renamed). */
static void Report(const char* status, const char* text, const char* reason)
{
    char aside[4096];
    snprintf(aside, sizeof aside, "%s.new", status);
    FILE* file = fopen(aside, "w");
    if (!file)
        return;
    fprintf(file, "%s%s%s", text, reason ? ": " : "", reason ? reason : "");
    fclose(file);
    rename(aside, status);
}

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: swap-watcher WATCHED VICTIM MOVED-TO LINK-TARGET STATUS\n");
        return 2;
    }
    const char* status = argv[5];
    int events = inotify_init();
    if (events < 0 || inotify_add_watch(events, argv[1], IN_DELETE) < 0) {
        Report(status, "failed", strerror(errno));
        return 1;
    }
    Report(status, "ready", NULL);
    char buffer[4096];
    if (read(events, buffer, sizeof buffer) <= 0) {
        Report(status, "failed", "no event");
        return 1;
    }
    if (rename(argv[2], argv[3]) != 0 || symlink(argv[4], argv[2]) != 0) {
        Report(status, "failed", strerror(errno));
        return 1;
    }
    Report(status, "swapped", NULL);
    return 0;
}
