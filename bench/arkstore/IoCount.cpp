// arkstore_iocount: the file operations of one durable update and one insert
// at 1,000 and 10,000 records of 300 bytes, counted under the StoreFile seam
// (over MemFs, so the figures do not depend on the disk or the machine load).
#include <cstdio>
#include <vector>

#include "CountingFiles.h"
#include "arkstore/records/ArkDatabase.h"

int main() {
    for (int n : {1000, 10000}) {
        benchio::CountingFiles fac;
        ark::ArkDatabase db(&fac);
        db.Initialize();
        db.Create(u"/b", 1, u"B", 1, 256);
        db.SetKeyCost(1, 8);
        db.SetPassword(u"pw");
        std::vector<uint8_t> data(300, 7);
        std::vector<uint32_t> ids;
        db.BeginBatch();
        for (int i = 0; i < n; ++i) {
            uint32_t id = 0;
            db.AddRecord(0, data.data(), 300, &id, 0);
            ids.push_back(id);
        }
        db.EndBatch();
        fac.Reset();
        printf("== %d records\n", n);
        uint32_t id = 0;
        db.AddRecord(0, data.data(), 300, &id, 0);
        fac.Print("insert (file grows)");
        fac.Reset();
        for (int i = 0; i < 10; ++i)
            db.WriteRecord(ids[i * 7], data.data(), 300);
        fac.Reset();
        db.WriteRecord(ids[n / 2], data.data(), 300);
        fac.Print("update (300 B)");
        fac.Reset();
        id = 0;
        db.AddRecord(0, data.data(), 300, &id, 0);
        fac.Print("insert (reuses a holder)");
    }
}
