/*
 * Calls the export bridge directly, without the entry point. InitOmfExportSession returns a base
 * whose m_pOmf carries the header, NewOmfTrack opens a group of channel tracks on it, and
 * StartOmfExport runs the writer. Each test deletes its base, and the writer hook is global, so a
 * test that sets it must reset it.
 */
#include <gtest/gtest.h>

#include "Kelvane/KvOMfI/ExportBridge.h"
#include "Kelvane/OmfDllProgressDlg.h"
#include "refhost/ReferenceHost.h"
#include "support/LogCapture.h"

namespace {

TEST(ExportBridge, EditRateHeaderTable) {
  LogCapture log;
  // Rates come in as hundredths of a frame per second. The NTSC ones become exact fractions, 2997
  // giving 30000/1001, and the others keep 100 as denominator.
  const struct {
    int in, num, den;
  } rates[] = {{2997, 30000, 1001}, {2398, 24000, 1001}, {5994, 60000, 1001}, {2500, 2500, 100}, {3000, 3000, 100}};
  for (const auto& r : rates) {
    COMFbase* base = InitOmfExportSession("S", "out.omf", "/src/", r.in, 48000, 0, 0, 0, nullptr);
    EXPECT_EQ(base->m_pOmf->nEditRateNum, r.num) << r.in;
    EXPECT_EQ(base->m_pOmf->nEditRateDen, r.den) << r.in;
    delete base;
  }
}

TEST(ExportBridge, StereoBalanceKeepsBothGainsAtCentre) {
  LogCapture log;
  COMFbase* base = InitOmfExportSession("S", "out.omf", "/src/", 2500, 48000, 0, 0, 0, nullptr);
  NewOmfTrack(base, "Dlg", 2, 1.0f, 0.5f);
  EXPECT_EQ(base->m_pGroupTracks[0]->nGainNum, 536870912);
  EXPECT_EQ(base->m_pGroupTracks[1]->nGainNum, 536870912);
  NewOmfTrack(base, "Dlg", 2, 1.0f, 0.25f);  // a group that was never closed is replaced
  // A balance of 0.25 halves the right gain: 536870912 x 0.5 = 268435456.
  EXPECT_EQ(base->m_pGroupTracks[1]->nGainNum, 268435456);
  NewOmfTrack(base, "Six", 6, 1.0f, 0.5f);
  EXPECT_STREQ(base->m_pGroupTracks[5]->szTrackName, "Six_LFE");
  NewOmfTrack(base, "Eight", 8, 1.0f, 0.5f);
  EXPECT_STREQ(base->m_pGroupTracks[7]->szTrackName, "Eight_8");
  delete base;  // frees the open group without leaks
}

TEST(ExportBridge, CancelBeforeTheRunWritesNothing) {
  LogCapture log;
  refhost::ReferenceHost host([](std::uint32_t, vesp::Object*) { return 0; });
  refhost::ExportSessionModel spec;
  spec.progress.stopFromCall = 1;
  vesp::ExportSession* session = host.MakeExportSession(spec);
  // Static, so that the lambda can set it without a capture and still convert to a plain function
  // pointer.
  static bool wrote = false;
  SetOmfExportWriter([](CKvOmf*) -> omfErr_t {
    wrote = true;
    return 0;
  });
  {
    CProgressDlg progress(session);
    progress.ProgressStep();
    COMFbase* base = InitOmfExportSession("S", "out.omf", "/src/", 2500, 48000, 0, 0, 0, &progress);
    EXPECT_EQ(StartOmfExport(&progress, 2, base), 1);
    delete base;
  }
  SetOmfExportWriter(nullptr);
  EXPECT_FALSE(wrote);
}

}  // namespace
