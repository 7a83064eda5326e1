/*
 * Checks that the compiled-in photon tables are consistent with each other, through the host side
 * of the accessors. The physics code finds an element's data from an offset and a count without
 * bounds checks, so a wrong entry would make it read another element's numbers. A few known values
 * also pin the contents.
 */
#include <gtest/gtest.h>

#include "MCS/processes/PhotonTables.h"

using namespace mcs;

TEST(PhotonTables, SandiaIntervalsAreContiguousPerElement) {
  EXPECT_EQ(PhotoElec_std_CumulIntervals(0), 0);
  EXPECT_EQ(PhotoElec_std_CumulIntervals(100), 977);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(PhotoElec_std_SandiaTable(0, c), 0.0f);
    for (int row = 978; row < kNbSandiaRows; ++row) EXPECT_EQ(PhotoElec_std_SandiaTable(row, c), 0.0f);
  }
  for (int Z = 1; Z <= 100; ++Z) {
    // Element Z owns rows CumulIntervals(Z - 1) + 1 to CumulIntervals(Z), so hydrogen has rows 1
    // to 10. Row 0 and rows 978 to 980 are zero padding.
    ASSERT_EQ(PhotoElec_std_CumulIntervals(Z), PhotoElec_std_CumulIntervals(Z - 1) + PhotoElec_std_NbIntervals(Z));
    const int first = PhotoElec_std_CumulIntervals(Z - 1) + 1;
    EXPECT_EQ(PhotoElec_std_SandiaTable(first, 0), 0.01f) << Z;
    // Photoelec_CSPA_standard walks down these edges to find its interval and needs them
    // ascending.
    for (int row = first + 1; row <= PhotoElec_std_CumulIntervals(Z); ++row)
      EXPECT_LT(PhotoElec_std_SandiaTable(row - 1, 0), PhotoElec_std_SandiaTable(row, 0)) << Z;
    // Z/A lies between 0.38 (heaviest) and 1 (hydrogen) mol/g.
    EXPECT_TRUE(PhotoElec_std_ZtoAratio(Z) > 0.38f && PhotoElec_std_ZtoAratio(Z) < 1.0f) << Z;
  }
}

TEST(PhotonTables, KnownSandiaValues) {
  EXPECT_EQ(PhotoElec_std_NbIntervals(1), 10);
  EXPECT_EQ(PhotoElec_std_ZtoAratio(1), 0.9921f);
  EXPECT_EQ(PhotoElec_std_IonizationPotentials(2), 24.59f);
  // Row 2 is hydrogen's second interval; its edge is in keV, so 0.0136 is the 13.6 eV ionisation
  // energy.
  EXPECT_EQ(PhotoElec_std_SandiaTable(2, 0), 0.0136f);
  EXPECT_EQ(PhotoElec_std_SandiaTable(2, 1), -1.231e6f);
}

TEST(PhotonTables, RayleighOffsetsFollowTheCounts) {
  EXPECT_EQ(Rayleigh_LV_CS_CumulIntervals(0), 0u);
  EXPECT_EQ(Rayleigh_LV_CS_CumulIntervals(1), 0u);
  EXPECT_EQ(Rayleigh_LV_CS_CumulIntervals(92), 185612u);
  EXPECT_EQ(Rayleigh_LV_CS_CumulIntervals(100), 210732u);
  EXPECT_EQ(Rayleigh_LV_CS_NbIntervals(1), 362);
  EXPECT_EQ(Rayleigh_LV_SF_NbIntervals(100), 133);
  for (int Z = 1; Z < 100; ++Z) {
    // Offsets count floats and a pair takes two: hydrogen's 362 pairs put element 2 at 724.
    EXPECT_EQ(Rayleigh_LV_CS_CumulIntervals(Z + 1), Rayleigh_LV_CS_CumulIntervals(Z) + 2u * Rayleigh_LV_CS_NbIntervals(Z));
    EXPECT_EQ(Rayleigh_LV_SF_CumulIntervals(Z + 1), Rayleigh_LV_SF_CumulIntervals(Z) + 2 * Rayleigh_LV_SF_NbIntervals(Z));
  }
  // The last element has no successor, so its end is compared with the file size.
  EXPECT_EQ(Rayleigh_LV_CS_CumulIntervals(100) + 2u * Rayleigh_LV_CS_NbIntervals(100), uint32_t(kRayleighCsFloats));
  EXPECT_EQ(Rayleigh_LV_SF_CumulIntervals(100) + 2 * Rayleigh_LV_SF_NbIntervals(100), kRayleighSfFloats);
}

TEST(PhotonTables, AtomicShellsIndexTheBindingEnergies) {
  EXPECT_EQ(atom_NumberOfShells(1), 1);
  EXPECT_EQ(atom_BindingEnergies(atom_IndexOfShells(1)), 13.6f);
  // The last element's shells must end exactly at the end of the energy array.
  EXPECT_EQ(atom_IndexOfShells(100) + atom_NumberOfShells(100), kNbBindingEnergies);
}
