"""Emission of one tube set-up on the 0.5 keV bins of the tube tables.

An electron of kinetic energy t0 slows down through cells of 0.5 keV of its own
energy. Each cell knows the path travelled, the fraction of electrons still in
the target and the depth interval over which they are spread (see
tube_physics). A geometry turns a depth interval into the interval of photon
path lengths to the exit; attenuation is averaged over a uniform spread.
"""

import math
import re

import numpy as np
import xraylib

import tube_physics as phys

BIN_KEV = 0.5
N_BINS = 2001                     # bins k = 0 .. 2000, energy 0.5 k keV
BIN_ENERGIES = BIN_KEV * np.arange(N_BINS)
EMISSION_SCALE = 1e7              # table unit: 1e7 photons / (keV sr electron)


class Track:
    """Slowing down of an electron of t0 keV: per energy cell, the energy, the
    path element, and the entrance of the diffusion picture."""

    def __init__(self, anode, t0_kev):
        n = int(round(t0_kev / BIN_KEV))
        self.t = (np.arange(n) + 0.5) * BIN_KEV
        self.ds = BIN_KEV / phys.stopping_power(anode, self.t)
        above = np.cumsum(self.ds[::-1])[::-1]
        self.s = above - 0.5 * self.ds            # path travelled on reaching the cell
        self.range = above[0]
        self.x_d = anode.archard_fraction * self.range

    def depth_interval(self, thickness=None):
        """(a, b, f): electrons spread uniformly over depths [a, b]; f is the
        fraction of them still in the target."""
        straight = self.s < self.x_d
        rho = np.where(straight, 0.0, self.s - self.x_d)
        lo = np.where(straight, self.s, self.x_d - rho)
        hi = np.where(straight, self.s, self.x_d + rho)
        a = np.maximum(lo, 0.0)
        b = hi if thickness is None else np.minimum(hi, thickness)
        width = np.maximum(hi - lo, 1e-30)
        f = np.where(straight, 1.0, np.clip(b - a, 0.0, None) / width)
        if thickness is not None:
            gone = (self.s > thickness) & (straight | (self.x_d > thickness))
            f = np.where(gone, 0.0, f)
            b = np.maximum(b, a)
        return a, b, f


def _spread_attenuation(mu, p_lo, p_hi):
    """Mean of exp(-mu p) for p uniform on [p_lo, p_hi]; mu (bins) x cells."""
    x = np.outer(p_hi - p_lo, mu)
    mean_tail = np.where(x < 1e-9, 1.0, -np.expm1(-x) / np.where(x < 1e-9, 1.0, x))
    return np.exp(-np.outer(p_lo, mu)) * mean_tail


def exit_paths(a, b, geometry):
    """Photon path interval to the exit for each cell; geometry is
    ('reflection', angle_deg) or ('transmission', thickness_cm)."""
    kind, value = geometry
    if kind == "reflection":
        s = math.sin(math.radians(value))
        return a / s, b / s
    return value - b, value - a


def _line_table():
    pattern = re.compile(r"^(K)[LMNOPQ]\d_LINE$|^(L[123])[MNOPQ]\d_LINE$")
    table = {}
    for name in dir(xraylib):
        m = pattern.match(name)
        if m:
            table.setdefault(m.group(1) or m.group(2), []).append(getattr(xraylib, name))
    return table


LINES = _line_table()


def _safe(f, *args):
    try:
        return f(*args)
    except ValueError:
        return 0.0


class Emission:
    """Bremsstrahlung and lines of one anode at one tube voltage, for a list of
    geometries. bremsstrahlung[g] and lines[g] are per bin, photons per keV per
    sr per electron."""

    def __init__(self, anode, t0_kev, geometries, mu_bins):
        self.anode, self.t0 = anode, t0_kev
        self.track = Track(anode, t0_kev)
        self.geometries = geometries
        self.mu_bins = mu_bins
        n = len(self.track.t)
        self.k = BIN_ENERGIES[1:n]
        self.sigma = np.vstack([
            phys.bremsstrahlung_cross_section(anode.z, self.k[None, :], self.track.t[j:j + 256, None])
            for j in range(0, n, 256)])
        self.bremsstrahlung = []
        self.lines = []
        for g in geometries:
            thickness = g[1] if g[0] == "transmission" else None
            a, b, f = self.track.depth_interval(thickness)
            w = anode.atoms_per_cm3 * self.track.ds * f / (4.0 * math.pi)
            p_lo, p_hi = exit_paths(a, b, g)
            brems = np.zeros(N_BINS)
            brems[1:n] = self._attenuated_sum(w, mu_bins[1:n], p_lo, p_hi)
            self.bremsstrahlung.append(brems)
            self.lines.append(self._lines(w, p_lo, p_hi, thickness))

    def _attenuated_sum(self, w, mu, p_lo, p_hi, chunk=256):
        """Sum over electron cells of weight x cross-section x attenuation, by
        blocks of cells so that memory stays small at high voltages."""
        out = np.zeros(len(mu))
        for j in range(0, len(w), chunk):
            rows = slice(j, j + chunk)
            att = _spread_attenuation(mu, p_lo[rows], p_hi[rows])
            out += np.einsum("j,ji,ji->i", w[rows], self.sigma[rows], att)
        return out

    def _vacancies(self, w):
        """Per shell: depth profile of direct ionisations per sr."""
        out = {}
        for shell, (code, electrons, b) in phys.SHELLS.items():
            edge = xraylib.EdgeEnergy(self.anode.z, code)
            out[shell] = w * phys.ionisation_cross_section(edge, electrons, b, self.track.t)
        return out

    def _indirect_k_factor(self, w, profile_k, thickness):
        """Ratio of K vacancies made by bremsstrahlung absorbed in the anode to
        those made by electrons. Half of the photons head into the target."""
        z = self.anode.z
        direct = profile_k.sum()
        edge = xraylib.EdgeEnergy(z, xraylib.K_SHELL)
        n = len(self.track.t)
        above = self.k > edge
        if direct <= 0 or not above.any():
            return 0.0
        produced = np.einsum("j,ji->i", w, self.sigma[:, above]) * BIN_KEV   # per sr
        k = self.k[above]
        jump = xraylib.JumpFactor(z, xraylib.K_SHELL)
        photo = np.array([_safe(xraylib.CS_Photo, z, float(min(e, 800.0))) for e in k])
        share_k = (jump - 1.0) / jump * photo / phys.mass_attenuation(z, k)
        absorbed = 0.5 if thickness is None else 0.5 * -np.expm1(-self.mu_bins[1:n][above] * thickness)
        return float((produced * absorbed * share_k).sum() / direct)

    def _lines(self, w, p_lo, p_hi, thickness):
        z = self.anode.z
        profiles = self._vacancies(w)
        total = {s: p.sum() for s, p in profiles.items()}
        total["K"] *= 1.0 + self._indirect_k_factor(w, profiles["K"], thickness)
        yield_k = xraylib.FluorYield(z, xraylib.K_SHELL)
        total["L2"] += total["K"] * yield_k * _safe(xraylib.RadRate, z, xraylib.KL2_LINE)
        total["L3"] += total["K"] * yield_k * _safe(xraylib.RadRate, z, xraylib.KL3_LINE)
        f12, f13, f23 = (_safe(xraylib.CosKronTransProb, z, t)
                         for t in (xraylib.FL12_TRANS, xraylib.FL13_TRANS, xraylib.FL23_TRANS))
        total["L2"] += f12 * total["L1"]
        total["L3"] += f13 * total["L1"] + f23 * total["L2"]
        out = np.zeros(N_BINS)
        for shell, (code, _, _) in phys.SHELLS.items():
            profile = profiles[shell]
            if total[shell] <= 0 or profile.sum() <= 0:
                continue
            weights = profile / profile.sum()
            omega = _safe(xraylib.FluorYield, z, code)
            for line in LINES[shell]:
                rate, energy = _safe(xraylib.RadRate, z, line), _safe(xraylib.LineEnergy, z, line)
                if rate < 1e-4 or energy <= BIN_KEV:
                    continue
                mu = phys.mass_attenuation(z, [energy])[0] * self.anode.density
                mean_att = float(weights @ _spread_attenuation(np.array([mu]), p_lo, p_hi)[:, 0])
                _deposit(out, energy, total[shell] * omega * rate * mean_att)
        return out


def _deposit(bins, energy, photons):
    """Adds a line as photons per keV to the two bins around its energy."""
    x = energy / BIN_KEV
    i = int(math.floor(x))
    frac = x - i
    if i + 1 < N_BINS:
        bins[i] += photons * (1.0 - frac) / BIN_KEV
        bins[i + 1] += photons * frac / BIN_KEV


def table_record(brems, lines, t0_kev):
    """Continuum coefficients C and additive terms L of one record, so that
    C (E0 - E) / E + L gives back the emission at E0 = t0 (table unit), and the
    Kramers factor moves the continuum for voltages near t0."""
    n = int(round(t0_kev / BIN_KEV))
    c = np.zeros(N_BINS)
    e = BIN_ENERGIES[1:n]
    c[1:n] = brems[1:n] * e / (t0_kev - e)
    c[n:] = c[n - 1] if n > 1 else 0.0
    return (EMISSION_SCALE * c).astype("<f4"), (EMISSION_SCALE * lines).astype("<f4")
