#pragma once
// The "Recording level" dialog (template 159): checks one microphone. It opens the microphone's
// mixer, lets TSoundInputLevel measure each captured buffer, raises the line's volume one step per
// buffer until the level has been loud enough for ThresholdCount buffers in a row (or the average
// is at least Threshold2 at full volume), and posts WM_TEST_COMPLETE to its owner once, when the
// level is found or the volume has reached its maximum.
//
// The slider is upside down: position p stands for the volume m_dwMinimum + m_dwMaximum - p.
// The dialog's window handle is kept process-wide for the capture callback; one check runs at a
// time.
//
// Threading: UI thread.

#include <cstdint>
#include <memory>

#include "platform/audio/AudioTypes.h"
#include "platform/framework/Dialog.h"
#include "sound/DeviceMic.h"

struct CAppConfig;
class TSoundInputLevel;

class CSoundOptionsDlg : public platform::Dialog {
public:
  static constexpr int kTemplateId = 159;
  static constexpr int IDC_SLIDER_LEVEL = 1051;
  static constexpr int IDC_PROGRESS_LEVEL = 1052;

  // OWNER receives WM_TEST_COMPLETE; CONFIG must outlive the dialog.
  CSoundOptionsDlg(platform::Window* owner, const CAppConfig& config);
  ~CSoundOptionsDlg() override;

  static platform::DialogTemplate MakeTemplate();
  // The window the capture callback sends WM_UPDATE_PEAK to.
  static platform::WindowHandle PeakWindow();

  bool StartSampling(DeviceMic mic);
  void StopSampling();
  bool amdInitialize(int nWaveInDevice);
  bool amdUninitialize();
  bool amdSetMasterVolumeValue(std::uint32_t dwVal);

  // Whether the sampler found the level (false without a sampler).
  bool SoundLevelSet() const;
  TSoundInputLevel* Sampler() const { return m_sampler.get(); }

  int m_dwMinimum{0};
  int m_dwMaximum{0};
  int m_dwVolumeControlID{-1};
  platform::HMIXER hMixer{platform::kNoMixer};

protected:
  bool OnInitDialog() override;
  void OnDestroy() override;

private:
  platform::LRESULT OnUpdatePeak();
  void OnNMCustomdrawSliderLevel();

  platform::Window* m_owner;
  const CAppConfig& m_config;
  int m_nWaveInDevice{-1};
  std::uint32_t m_dwLineId{0xFFFFFFFF};
  std::unique_ptr<TSoundInputLevel> m_sampler;
  bool m_bDonePosted{false};
};
