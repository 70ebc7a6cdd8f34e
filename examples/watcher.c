/*
 * A watcher: it reads the exemption lists and options, adds a
 * document-protection rule, and reads the admin log.
 */
#include <stdio.h>

#include "dravolin/dravolin.h"

int main(void) {
  const char* program = "C:\\Program Files\\Editor\\editor.exe";
  printf("watcher: %s is %s the except list, %s the inject list\n", program,
         IsExceptProcess(program) == DRAVOLIN_LISTED ? "in" : "not in",
         IsInjectExceptProcess(program) == DRAVOLIN_LISTED ? "in" : "not in");
  const MainSegment* main = Q_GetShareData();
  if (main == NULL) return fprintf(stderr, "watcher: the main section cannot be attached\n"), 1;
  printf("watcher: option 1005 = %d, default protect %d\n", (int)Q_GetProtect(1005), (int)main->DefaultProtect);

  /* A rule: documents named like this are protected, with policy 1005 on. */
  int32_t result = QMVInsertProtectDocumentName("quarterly-report.docx");
  if (result != DRAVOLIN_OK)
    return fprintf(stderr, "QMVInsertProtectDocumentName: %s\n", DravolinResultText(result)), 1;
  result = QMVSetPolicy(1005, 1, NULL);
  if (result != DRAVOLIN_OK) return fprintf(stderr, "QMVSetPolicy: %s\n", DravolinResultText(result)), 1;
  printf("watcher: C:\\Shared\\Quarterly-Report.docx is %s\n",
         QMVIsDocumentName("C:\\Shared\\Quarterly-Report.docx") == DRAVOLIN_LISTED ? "protected" : "not protected");

  /* The admin log: records of live processes only, read in place. */
  AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
  int32_t count = 0;
  result = GetQAdminLog(records, &count);
  if (result != DRAVOLIN_OK) return fprintf(stderr, "GetQAdminLog: %s\n", DravolinResultText(result)), 1;
  printf("watcher: %d admin log record(s)\n", (int)count);
  for (int32_t i = 0; i < count; ++i) {
    char key_name[sizeof records[i]->LogKeyName];
    DRAVOLIN_COPY_FIELD(key_name, records[i], LogKeyName);
    printf("  process %d, key %d %s\n", (int)records[i]->LogPid, (int)records[i]->LogKeyNumber, key_name);
  }

  QMVEarseProtectDocumentName("quarterly-report.docx");
  printf("watcher: rule removed, done\n");
  return 0;
}
