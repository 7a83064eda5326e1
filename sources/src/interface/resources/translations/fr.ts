<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>AboutForm</name>
    <message>
        <location filename="../../shell/AboutForm.ui" line="+23"/>
        <source>Dialog</source>
        <translation>Dialogue</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>X-ray tomography simulation software</source>
        <translation>Logiciel de simulation de tomographie par rayons X</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>Version:</source>
        <translation>Version&#xa0;:</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Support:</source>
        <translation>Assistance&#xa0;:</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Web site:</source>
        <translation>Site web&#xa0;:</translation>
    </message>
</context>
<context>
    <name>AcquisitionChainForm</name>
    <message>
        <location filename="../../worldWidget/AcquisitionChainForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Region of interest size (pixels)</source>
        <translation>Taille de la région d&apos;intérêt (pixels)</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Height:</source>
        <translation>Hauteur&#xa0;:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Radio height</source>
        <translation>Hauteur de la radiographie</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Width:</source>
        <translation>Largeur&#xa0;:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Radio width</source>
        <translation>Largeur de la radiographie</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>Distances</source>
        <translation>Distances</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Sample</source>
        <translation>Échantillon</translation>
    </message>
    <message>
        <location line="+62"/>
        <source>Detector</source>
        <translation>Détecteur</translation>
    </message>
    <message>
        <location line="+97"/>
        <source>Pixel size in scintillator plan: </source>
        <translation>Taille de pixel dans le plan du scintillateur&#xa0;: </translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Pixel size at rotation axis: </source>
        <translation>Taille de pixel sur l&apos;axe de rotation&#xa0;: </translation>
    </message>
    <message>
        <location line="+32"/>
        <source>Acquisition</source>
        <translation>Acquisition</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Exposure time:</source>
        <translation>Temps d&apos;exposition&#xa0;:</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Time to acquire a single frame</source>
        <translation>Durée d&apos;acquisition d&apos;une seule image</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Frame rate:</source>
        <translation>Cadence d&apos;images&#xa0;:</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Frequency of single frame acquisition</source>
        <translation>Fréquence d&apos;acquisition des images</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Accumulation:</source>
        <translation>Accumulation&#xa0;:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Number of frames accumulated for each projection</source>
        <translation>Nombre d&apos;images accumulées pour chaque projection</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Number of frames accumulated to generate one projection</source>
        <translation>Nombre d&apos;images accumulées pour former une projection</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Averages the images acquired in accumulation mode. If this option is not activated, the result of the accumulation will be the sum of the images.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Fait la moyenne des images acquises en mode accumulation. Si cette option n&apos;est pas activée, le résultat de l&apos;accumulation est la somme des images.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Average</source>
        <translation>Moyenner</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Rotation (degrees):</source>
        <translation>Rotation (degrés)&#xa0;:</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Start:</source>
        <translation>Début&#xa0;:</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Angle where the first projection is taken</source>
        <translation>Angle de la première projection</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Range:</source>
        <translation>Étendue&#xa0;:</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Angular range between the first and the last projection</source>
        <translation>Étendue angulaire entre la première et la dernière projection</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Nbr. of projections:</source>
        <translation>Nbre de projections&#xa0;:</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Nbr. of flat images:</source>
        <translation>Nbre d&apos;images de référence&#xa0;:</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Number of flat field images</source>
        <translation>Nombre d&apos;images de référence (plein flux)</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Nbr. of dark images:</source>
        <translation>Nbre d&apos;images de noir&#xa0;:</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Number of dark field images</source>
        <translation>Nombre d&apos;images de noir</translation>
    </message>
</context>
<context>
    <name>AcquisitionChainWidget</name>
    <message>
        <location filename="../../worldWidget/AcquisitionChainWidget.cpp" line="+176"/>
        <source>You are about to run a simulation that will use a large amount of memory.</source>
        <translation>Vous allez lancer une simulation qui utilisera une grande quantité de mémoire.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Do you really want to continue?</source>
        <translation>Voulez-vous vraiment continuer&#xa0;?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Large memory allocation</source>
        <translation>Allocation de mémoire importante</translation>
    </message>
</context>
<context>
    <name>AdvancedSettingsDialog</name>
    <message>
        <location filename="../../shell/AdvancedSettingsDialog.ui" line="+14"/>
        <source>Advanced settings</source>
        <translation>Paramètres avancés</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Disable noise:</source>
        <translation>Désactiver le bruit&#xa0;:</translation>
    </message>
    <message>
        <location line="+48"/>
        <source>Copy meshes
with project data:</source>
        <translation>Copier les maillages
avec les données du projet&#xa0;:</translation>
    </message>
    <message>
        <location line="-26"/>
        <source>Disable phase
contrast simulation:</source>
        <translation>Désactiver la simulation
du contraste de phase&#xa0;:</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;If checked, meshes associated to project components are copied with project data into project directory. This is an application setting parameter.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Si la case est cochée, les maillages des composants du projet sont copiés avec les données du projet dans le dossier du projet. Ce paramètre vaut pour l&apos;application entière.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>If checked, meshes associated to project components are copied with project data into project directory. This is an application setting parameter.</source>
        <translation>Si la case est cochée, les maillages des composants du projet sont copiés avec les données du projet dans le dossier du projet. Ce paramètre vaut pour l&apos;application entière.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Highlight saturation:</source>
        <translation>Signaler la saturation&#xa0;:</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Save a radio for each energy spectrum component.</source>
        <translation>Enregistrer une radiographie pour chaque composante du spectre en énergie.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Save spectrum
components individually:</source>
        <translation>Enregistrer chaque composante
du spectre séparément&#xa0;:</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Processing devices</source>
        <translation>Processeurs de calcul</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Number of threads:</source>
        <translation>Nombre de threads&#xa0;:</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Set the number of threads to the number of physical CPU cores.</source>
        <translation>Fixe le nombre de threads au nombre de cœurs physiques du processeur.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>GPU:</source>
        <translation>GPU&#xa0;:</translation>
    </message>
</context>
<context>
    <name>CameraForm</name>
    <message>
        <location filename="../../worldWidget/CameraForm.ui" line="+20"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Sensor</source>
        <translation>Capteur</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Name:</source>
        <translation>Nom&#xa0;:</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Select a camera</source>
        <translation>Choisir une caméra</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <location line="+58"/>
        <source>Pixel pitch:</source>
        <translation>Pas des pixels&#xa0;:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Spacing between adjacent pixels.</source>
        <translation>Écart entre pixels voisins.</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Horizontal: </source>
        <translation>Horizontal&#xa0;: </translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+12"/>
        <source>Horizontal spacing between adjacent pixels.</source>
        <translation>Écart horizontal entre pixels voisins.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Vertical: </source>
        <translation>Vertical&#xa0;: </translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+12"/>
        <source>Vertical spacing between adjacent pixels.</source>
        <translation>Écart vertical entre pixels voisins.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Effective pixel surface:</source>
        <translation>Surface utile du pixel&#xa0;:</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+12"/>
        <source>This is the fraction of the pixel surface that is sensitive to light, considering as pixel surface the product of the pixel pitches.</source>
        <translation>Fraction de la surface du pixel sensible à la lumière, la surface du pixel étant le produit des pas des pixels.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Saturation:</source>
        <translation>Saturation&#xa0;:</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+12"/>
        <source>This is the maximum value that can be recorded by the sensor in single frame mode (accumulation 1). Usually this is 2^Nbits, where Nbits is the bit depth of the sensor.</source>
        <translation>Valeur maximale que le capteur peut enregistrer en mode image unique (accumulation 1). C&apos;est en général 2^Nbits, où Nbits est la profondeur du capteur en bits.</translation>
    </message>
    <message>
        <location line="+42"/>
        <location line="+12"/>
        <source>This is, on average, the number of charges emitted for each optical photon hitting a pixel. This value usually depends on the photon wavelength, but Pelorix currently implements only a single average efficiency.</source>
        <translation>Nombre moyen de charges émises pour chaque photon optique qui atteint un pixel. Cette valeur dépend en général de la longueur d&apos;onde du photon, mais Pelorix n&apos;utilise pour l&apos;instant qu&apos;un rendement moyen unique.</translation>
    </message>
    <message>
        <location line="-42"/>
        <source>Conversion:</source>
        <translation>Conversion&#xa0;:</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+12"/>
        <source>This is the gain of the sensor&apos;s ADC, that converts incident charges to digital counts or ADU.</source>
        <translation>Gain du convertisseur analogique-numérique du capteur, qui convertit les charges incidentes en coups numériques (ADU).</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Quantum efficiency:</source>
        <translation>Rendement quantique&#xa0;:</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Readout noise (rms):</source>
        <translation>Bruit de lecture (rms)&#xa0;:</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Dark offset:</source>
        <translation>Décalage d&apos;obscurité&#xa0;:</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Dark current:</source>
        <translation>Courant d&apos;obscurité&#xa0;:</translation>
    </message>
</context>
<context>
    <name>CameraWidget</name>
    <message>
        <location filename="../../worldWidget/CameraWidget.cpp" line="+75"/>
        <source>&lt;custom&gt;</source>
        <translation>&lt;perso&gt;</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Choose name</source>
        <translation>Choisir un nom</translation>
    </message>
    <message>
        <location line="-1"/>
        <source>Cannot find the camera named %1 in the database.</source>
        <translation>Impossible de trouver la caméra nommée %1 dans la base de données.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Name used</source>
        <translation>Nom déjà utilisé</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Camera name:</source>
        <translation>Nom de la caméra&#xa0;:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The name %1 is already used. Please choose something else.</source>
        <translation>Le nom %1 est déjà utilisé. Veuillez en choisir un autre.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Saving failed</source>
        <translation>Échec de l&apos;enregistrement</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to save the new camera: </source>
        <translation>Impossible d&apos;enregistrer la nouvelle caméra&#xa0;: </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Do you really want to delete the camera: </source>
        <translation>Voulez-vous vraiment supprimer la caméra&#xa0;: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Couldn&apos;t remove camera: </source>
        <translation>Impossible de supprimer la caméra&#xa0;: </translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Select a camera</source>
        <translation>Choisir une caméra</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Current camera: </source>
        <translation>Caméra actuelle&#xa0;: </translation>
    </message>
    <message>
        <location line="-32"/>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>e-/optical photon</source>
        <translation>e-/photon optique</translation>
    </message>
</context>
<context>
    <name>CatalogueChoice</name>
    <message>
        <location filename="../../worldWidget/CatalogueChoice.cpp" line="+61"/>
        <source>Invalid name</source>
        <translation>Nom invalide</translation>
    </message>
    <message>
        <location line="-5"/>
        <source>The name %1 cannot be used as a file name: it must not contain &quot;/&quot;, &quot;\&quot;, &quot;..&quot; or control characters. Please choose something else.</source>
        <translation>Le nom %1 ne peut pas servir de nom de fichier&#xa0;: il ne doit contenir ni «&#xa0;/&#xa0;», ni «&#xa0;\&#xa0;», ni «&#xa0;..&#xa0;», ni caractère de contrôle. Veuillez en choisir un autre.</translation>
    </message>
    <message>
        <location line="-5"/>
        <source>The name %1 is too long for a file name: it may have at most %2 bytes. Please choose a shorter one.</source>
        <translation>Le nom %1 est trop long pour un nom de fichier&#xa0;: il peut avoir au plus %2 octets. Veuillez en choisir un plus court.</translation>
    </message>
</context>
<context>
    <name>ChangeGate</name>
    <message>
        <location filename="../../document/ChangeGate.cpp" line="+19"/>
        <source>This change is refused while the simulation runs: it would make the images being computed stale. Stop the simulation first.</source>
        <translation>Cette modification est refusée pendant la simulation&#xa0;: elle rendrait obsolètes les images en cours de calcul. Arrêtez d&apos;abord la simulation.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>This change is refused while the reconstruction runs: it would make the volume being computed stale. Stop the reconstruction first.</source>
        <translation>Cette modification est refusée pendant la reconstruction&#xa0;: elle rendrait obsolète le volume en cours de calcul. Arrêtez d&apos;abord la reconstruction.</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>This change is refused while another run writes into %1 (%2): it would delete that run&apos;s images. Wait for that run to end.</source>
        <translation>Cette modification est refusée tant qu&apos;une autre simulation écrit dans %1 (%2)&#xa0;: elle supprimerait les images de cette simulation. Attendez qu&apos;elle se termine.</translation>
    </message>
</context>
<context>
    <name>ComponentForm</name>
    <message>
        <location filename="../../worldWidget/ComponentForm.ui" line="+26"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>Add subcomponent:</source>
        <translation>Ajouter un sous-composant&#xa0;:</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Mesh</source>
        <translation>Maillage</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Sphere</source>
        <translation>Sphère</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Cylinder</source>
        <translation>Cylindre</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Cube</source>
        <translation>Cube</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Wedge</source>
        <translation>Prisme</translation>
    </message>
    <message>
        <location line="+64"/>
        <source>Material</source>
        <translation>Matériau</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Select a material</source>
        <translation>Choisir un matériau</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Save current material</source>
        <translation>Enregistrer le matériau actuel</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Edit current material</source>
        <translation>Modifier le matériau actuel</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Remove current material</source>
        <translation>Supprimer le matériau actuel</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Composition:</source>
        <translation>Composition&#xa0;:</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>formula</source>
        <translation>formule</translation>
    </message>
    <message>
        <location line="+54"/>
        <source>Density:</source>
        <translation>Masse volumique&#xa0;:</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Get density</source>
        <translation>Lire la masse volumique</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Get density from the database.</source>
        <translation>Lire la masse volumique dans la base de données.</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>3D render</source>
        <translation>Rendu 3D</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Color:</source>
        <translation>Couleur&#xa0;:</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Color of the sub-component in the 3D view</source>
        <translation>Couleur du sous-composant dans la vue 3D</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Opacity:</source>
        <translation>Opacité&#xa0;:</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Mode:</source>
        <translation>Mode&#xa0;:</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Transformation</source>
        <translation>Transformation</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Translation</source>
        <translation>Translation</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Rotation</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Scale</source>
        <translation>Échelle</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Z</source>
        <translation>Z</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Auto center</source>
        <translation>Centrage auto</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Translate the object to align its bounding box center with the origin.</source>
        <translation>Déplace l&apos;objet pour amener le centre de sa boîte englobante à l&apos;origine.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Link scales</source>
        <translation>Lier les échelles</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Link/Unlink the X, Y and Z scaling factors</source>
        <translation>Lier ou délier les facteurs d&apos;échelle X, Y et Z</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Link to parent</source>
        <translation>Lier au parent</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Link/Unlink to the parent component displacements</source>
        <translation>Lier ou délier aux déplacements du composant parent</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>Meshes</source>
        <translation>Maillages</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Add mesh(es) to component</source>
        <translation>Ajouter des maillages au composant</translation>
    </message>
    <message>
        <location line="+84"/>
        <source>Triangles</source>
        <translation>Triangles</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Vertices</source>
        <translation>Sommets</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>File Path</source>
        <translation>Chemin du fichier</translation>
    </message>
</context>
<context>
    <name>ComponentWidget</name>
    <message>
        <location filename="../../worldWidget/MaterialSection.cpp" line="+115"/>
        <source>&lt;custom&gt;</source>
        <translation>&lt;perso&gt;</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>Save current material</source>
        <translation>Enregistrer le matériau actuel</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+73"/>
        <source>Can&apos;t add basic chemical element to custom composite material list</source>
        <translation>Impossible d&apos;ajouter un élément chimique simple à la liste des matériaux composites personnalisés</translation>
    </message>
    <message>
        <location line="-71"/>
        <source>Setup correct material formula and density</source>
        <translation>Indiquez une formule et une masse volumique correctes pour le matériau</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>Density not available for compounds.</source>
        <translation>Masse volumique indisponible pour les composés.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Density not available</source>
        <translation>Masse volumique indisponible</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Failed to add material, please check logs</source>
        <translation>Impossible d&apos;ajouter le matériau, veuillez consulter les journaux</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Failed to modify material, please check logs</source>
        <translation>Impossible de modifier le matériau, veuillez consulter les journaux</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Operation confirmation requested</source>
        <translation>Confirmation de l&apos;opération demandée</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete the material definition?</source>
        <translation>Supprimer la définition du matériau&#xa0;?</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Failed to remove material, please check logs</source>
        <translation>Impossible de supprimer le matériau, veuillez consulter les journaux</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>The material list could not be saved; the change lasts only until the program closes.
%1</source>
        <translation>La liste des matériaux n&apos;a pas pu être enregistrée&#xa0;; la modification ne dure que jusqu&apos;à la fermeture du programme.
%1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Operation failed</source>
        <translation>Échec de l&apos;opération</translation>
    </message>
    <message>
        <location filename="../../worldWidget/MeshTable.cpp" line="+60"/>
        <source>Remove mesh</source>
        <translation>Retirer le maillage</translation>
    </message>
    <message>
        <location filename="../../worldWidget/RenderSection.cpp" line="+25"/>
        <source>Select component color</source>
        <translation>Choisir la couleur du composant</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Solid</source>
        <translation>Plein</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Wireframe</source>
        <translation>Fil de fer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Point cloud</source>
        <translation>Nuage de points</translation>
    </message>
    <message>
        <location filename="../../worldWidget/SubComponentWidget.cpp" line="+47"/>
        <source>Select subcomponent color</source>
        <translation>Choisir la couleur du sous-composant</translation>
    </message>
    <message>
        <location filename="../../worldWidget/TransformationTable.cpp" line="+228"/>
        <source>Unlink scales</source>
        <translation>Délier les échelles</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Link scales</source>
        <translation>Lier les échelles</translation>
    </message>
</context>
<context>
    <name>CompositeMaterialForm</name>
    <message>
        <location filename="../../worldWidget/CompositeMaterialForm.ui" line="+14"/>
        <source>Composite Material</source>
        <translation>Matériau composite</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Composite Material information</source>
        <translation>Description du matériau composite</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Composition</source>
        <translation>Composition</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Formula</source>
        <translation>Formule</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Density</source>
        <translation>Masse volumique</translation>
    </message>
    <message>
        <location filename="../../worldWidget/CompositeMaterialForm.cpp" line="+85"/>
        <source>Can&apos;t add basic chemical element to custom composite material list</source>
        <translation>Impossible d&apos;ajouter un élément chimique simple à la liste des matériaux composites personnalisés</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Invalid composite material formula</source>
        <translation>Formule de matériau composite invalide</translation>
    </message>
</context>
<context>
    <name>CurvesWidget</name>
    <message>
        <location filename="../../../../../common/math/widgets/CurvesWidget.cpp" line="+259"/>
        <source>Energy (keV)</source>
        <translation>Énergie (keV)</translation>
    </message>
</context>
<context>
    <name>DetectorForm</name>
    <message>
        <location filename="../../worldWidget/DetectorForm.ui" line="+20"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Detector</source>
        <translation>Détecteur</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Add a detector</source>
        <translation>Ajouter un détecteur</translation>
    </message>
</context>
<context>
    <name>DetectorTypeForm</name>
    <message>
        <location filename="../../worldWidget/DetectorTypeForm.ui" line="+14"/>
        <source>Save detector</source>
        <translation>Enregistrer le détecteur</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Name:</source>
        <translation>Nom&#xa0;:</translation>
    </message>
    <message>
        <location line="+64"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>DetectorTypeWidget</name>
    <message>
        <location filename="../../worldWidget/DetectorTypeWidget.cpp" line="+22"/>
        <location line="+4"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="-4"/>
        <source>No detector name chosen.</source>
        <translation>Aucun nom de détecteur n&apos;a été choisi.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Detector name </source>
        <translation>Le nom de détecteur </translation>
    </message>
    <message>
        <location line="+0"/>
        <source> already used.</source>
        <translation> est déjà utilisé.</translation>
    </message>
</context>
<context>
    <name>DetectorWidget</name>
    <message>
        <location filename="../../worldWidget/DetectorWidget.cpp" line="+79"/>
        <source>Failed to add detector: </source>
        <translation>Impossible d&apos;ajouter le détecteur&#xa0;: </translation>
    </message>
    <message>
        <location line="+15"/>
        <location line="+4"/>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <location line="-4"/>
        <source>Do you really want to delete the detector: </source>
        <translation>Voulez-vous vraiment supprimer le détecteur&#xa0;: </translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Couldn&apos;t remove detector: </source>
        <translation>Impossible de supprimer le détecteur&#xa0;: </translation>
    </message>
</context>
<context>
    <name>HelpForm</name>
    <message>
        <location filename="../../shell/HelpForm.ui" line="+20"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
</context>
<context>
    <name>HistogramConfigDialog</name>
    <message>
        <location filename="../../viewers/image/HistogramConfigDialog.ui" line="+14"/>
        <source>Histogram settings</source>
        <translation>Réglages de l&apos;histogramme</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Nb bins</source>
        <translation>Nbre de classes</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Automatic histogram edges configuration</source>
        <translation>Bornes de l&apos;histogramme automatiques</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Low edge</source>
        <translation>Borne basse</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>High edge</source>
        <translation>Borne haute</translation>
    </message>
    <message>
        <location filename="../../viewers/image/HistogramConfigDialog.cpp" line="+70"/>
        <location line="+10"/>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>Invalid low edge value format</source>
        <translation>Format de la borne basse invalide</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Invalid high edge value format</source>
        <translation>Format de la borne haute invalide</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Low edge should be lower than high edge</source>
        <translation>La borne basse doit être inférieure à la borne haute</translation>
    </message>
</context>
<context>
    <name>HistogramForm</name>
    <message>
        <location filename="../../viewers/image/HistogramForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>Min:</source>
        <translation>Min&#xa0;:</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Keep fixed min contrast adjustment value.</source>
        <translation>Garder fixe la valeur minimale du réglage de contraste.</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Max:</source>
        <translation>Max&#xa0;:</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Keep fixed max contrast adjustment value.</source>
        <translation>Garder fixe la valeur maximale du réglage de contraste.</translation>
    </message>
</context>
<context>
    <name>HistogramWidget</name>
    <message>
        <location filename="../../viewers/image/HistogramWidget.cpp" line="+204"/>
        <source>&lt;u&gt;&lt;b&gt;Current bin: &lt;/b&gt;&lt;/u&gt;Population: &lt;/i&gt; %1&lt;br&gt;&lt;i&gt;Cumulative population: &lt;/i&gt; %2&lt;br&gt;&lt;i&gt;Edges: &lt;/i&gt; [%3, %4[&lt;br&gt;&lt;br&gt;&lt;u&gt;&lt;b&gt;Global histogram: &lt;/b&gt;&lt;/u&gt;&lt;br&gt;Population: %5&lt;br&gt;Edges: [%6, %7[</source>
        <translation>&lt;u&gt;&lt;b&gt;Classe courante&#xa0;: &lt;/b&gt;&lt;/u&gt;Population&#xa0;: &lt;/i&gt; %1&lt;br&gt;&lt;i&gt;Population cumulée&#xa0;: &lt;/i&gt; %2&lt;br&gt;&lt;i&gt;Bornes&#xa0;: &lt;/i&gt; [%3, %4[&lt;br&gt;&lt;br&gt;&lt;u&gt;&lt;b&gt;Histogramme global&#xa0;: &lt;/b&gt;&lt;/u&gt;&lt;br&gt;Population&#xa0;: %5&lt;br&gt;Bornes&#xa0;: [%6, %7[</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Histogram settings</source>
        <translation>Réglages de l&apos;histogramme</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Fix histogram range</source>
        <translation>Figer la plage de l&apos;histogramme</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Show uncumulated histogram</source>
        <translation>Afficher l&apos;histogramme non cumulé</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show cumulated histogram</source>
        <translation>Afficher l&apos;histogramme cumulé</translation>
    </message>
</context>
<context>
    <name>ImReadWorker</name>
    <message>
        <location filename="../../workers/ImReadWorker.cpp" line="+56"/>
        <source>Missing file: </source>
        <translation>Fichier manquant&#xa0;: </translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+4"/>
        <source>Error while loading the image: </source>
        <translation>Erreur lors du chargement de l&apos;image&#xa0;: </translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
</context>
<context>
    <name>ImageViewer</name>
    <message>
        <location filename="../../viewers/image/ImageViewer.cpp" line="+120"/>
        <source>X (m)</source>
        <translation>X (m)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Y (m)</source>
        <translation>Y (m)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Image interactions: </source>
        <translation>Interactions avec l&apos;image&#xa0;: </translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Wheel button to zoom in/out</source>
        <translation>Molette pour zoomer ou dézoomer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Click and hold to translate</source>
        <translation>Cliquer et maintenir pour déplacer</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Double click to reset view</source>
        <translation>Double-clic pour réinitialiser la vue</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Colormap interactions:</source>
        <translation>Interactions avec la palette&#xa0;:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Wheel button to increase/decrease range</source>
        <translation>Molette pour élargir ou réduire l&apos;étendue</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Click and hold to shift range</source>
        <translation>Cliquer et maintenir pour décaler l&apos;étendue</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Double click to reset range</source>
        <translation>Double-clic pour réinitialiser l&apos;étendue</translation>
    </message>
    <message>
        <location line="+62"/>
        <source>This image cannot be shown: its voxel type %1 is not supported (only float32 is).</source>
        <translation>Cette image ne peut pas être affichée&#xa0;: son type de voxel %1 n&apos;est pas pris en charge (seul float32 l&apos;est).</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>This image cannot be shown: it holds no pixels.</source>
        <translation>Cette image ne peut pas être affichée&#xa0;: elle ne contient aucun pixel.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>This image cannot be shown: %1 x %2 pixels are too many.</source>
        <translation>Cette image ne peut pas être affichée&#xa0;: %1 x %2 pixels, c&apos;est trop.</translation>
    </message>
    <message>
        <location line="+122"/>
        <source>Image settings</source>
        <translation>Réglages de l&apos;image</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Colormap</source>
        <translation>Palette de couleurs</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Linear interpolation</source>
        <translation>Interpolation linéaire</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Log image</source>
        <translation>Image logarithmique</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Display the logarithm of the image.</source>
        <translation>Afficher le logarithme de l&apos;image.</translation>
    </message>
    <message>
        <location filename="../../viewers/image/ImageViewerView.cpp" line="+75"/>
        <location line="+7"/>
        <location line="+7"/>
        <source>X %1</source>
        <translation>X %1</translation>
    </message>
    <message>
        <location line="-13"/>
        <location line="+7"/>
        <location line="+8"/>
        <source>Y %1</source>
        <translation>Y %1</translation>
    </message>
</context>
<context>
    <name>LensForm</name>
    <message>
        <location filename="../../worldWidget/LensForm.ui" line="+20"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Lens</source>
        <translation>Objectif</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Enable to simulate flat panels</source>
        <translation>Cocher pour simuler un détecteur plan</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Flat panel</source>
        <translation>Détecteur plan</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>Name:</source>
        <translation>Nom&#xa0;:</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Select a lens</source>
        <translation>Choisir un objectif</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Numerical aperture</source>
        <translation>Ouverture numérique</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>f-number</source>
        <translation>Nombre d&apos;ouverture</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Magnification factor:</source>
        <translation>Grandissement&#xa0;:</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Transmission:</source>
        <translation>Transmission&#xa0;:</translation>
    </message>
    <message>
        <location line="+58"/>
        <source>Pixel size in scintillator plan: </source>
        <translation>Taille de pixel dans le plan du scintillateur&#xa0;: </translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Pixel size at rotation axis: </source>
        <translation>Taille de pixel sur l&apos;axe de rotation&#xa0;: </translation>
    </message>
</context>
<context>
    <name>LensWidget</name>
    <message>
        <location filename="../../worldWidget/LensWidget.cpp" line="+67"/>
        <source>&lt;custom&gt;</source>
        <translation>&lt;perso&gt;</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cannot find the lens named %1 in the database.</source>
        <translation>Impossible de trouver l&apos;objectif nommé %1 dans la base de données.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Choose name</source>
        <translation>Choisir un nom</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Lens name:</source>
        <translation>Nom de l&apos;objectif&#xa0;:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Name used</source>
        <translation>Nom déjà utilisé</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The name %1 is already used. Please choose something else.</source>
        <translation>Le nom %1 est déjà utilisé. Veuillez en choisir un autre.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Saving failed</source>
        <translation>Échec de l&apos;enregistrement</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to save the new lens: </source>
        <translation>Impossible d&apos;enregistrer le nouvel objectif&#xa0;: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Do you really want to delete the lens: </source>
        <translation>Voulez-vous vraiment supprimer l&apos;objectif&#xa0;: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Couldn&apos;t remove lens: </source>
        <translation>Impossible de supprimer l&apos;objectif&#xa0;: </translation>
    </message>
    <message>
        <location line="+65"/>
        <source>Select a lens</source>
        <translation>Choisir un objectif</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Current lens: </source>
        <translation>Objectif actuel&#xa0;: </translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Scintillator/Sensor coupling efficiency</source>
        <translation>Rendement du couplage scintillateur/capteur</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Optical transmission</source>
        <translation>Transmission optique</translation>
    </message>
</context>
<context>
    <name>LoadWorldWorker</name>
    <message>
        <location filename="../../workers/LoadWorldWorker.cpp" line="+42"/>
        <source>Reading the project file and its meshes...</source>
        <translation>Lecture du fichier de projet et de ses maillages...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Computing the spectrum of the set-up...</source>
        <translation>Calcul du spectre du montage...</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Unknown error encountered</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>The file is empty.</source>
        <translation>Le fichier est vide.</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>The spectrum of %1 cannot be computed:</source>
        <translation>Le spectre de %1 ne peut pas être calculé&#xa0;:</translation>
    </message>
</context>
<context>
    <name>LoadingDialog</name>
    <message>
        <location filename="../../shell/LoadingDialog.cpp" line="+24"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>LogSendingDialog</name>
    <message>
        <location filename="../../logs/LogSendingDialog.ui" line="+14"/>
        <source>Send logs</source>
        <translation>Envoyer les journaux</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Errors</source>
        <translation>Erreurs</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Select all logs with error</source>
        <translation>Sélectionner tous les journaux avec erreur</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Send selected logs</source>
        <translation>Envoyer les journaux sélectionnés</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Save selected logs</source>
        <translation>Enregistrer les journaux sélectionnés</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <location line="+21"/>
        <location filename="../../logs/LogSendingDialog.cpp" line="+210"/>
        <location line="+27"/>
        <source>Sending: </source>
        <translation>Envoi&#xa0;: </translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <location filename="../../logs/LogListing.cpp" line="+36"/>
        <source>Read log for details.</source>
        <translation>Lisez le journal pour les détails.</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Cannot open this log file.</source>
        <translation>Impossible d&apos;ouvrir ce fichier journal.</translation>
    </message>
    <message>
        <location filename="../../logs/LogSendingDialog.cpp" line="-204"/>
        <source>Log sending service</source>
        <translation>Service d&apos;envoi des journaux</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>No log selected</source>
        <translation>Aucun journal sélectionné</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Please select a log file.</source>
        <translation>Veuillez sélectionner un fichier journal.</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>Reading...</source>
        <translation>Lecture...</translation>
    </message>
    <message>
        <location line="+94"/>
        <source>No log server is configured, so no log was sent. Its host name goes into the setting &quot;%1&quot;, its port into &quot;%2&quot; (%3 when unset).</source>
        <translation>Aucun serveur de journaux n&apos;est configuré&#xa0;: aucun journal n&apos;a été envoyé. Son nom d&apos;hôte se met dans le paramètre «&#xa0;%1&#xa0;», son port dans «&#xa0;%2&#xa0;» (%3 par défaut).</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The setting &quot;%1&quot; holds no TCP port: &quot;%2&quot;. No log was sent.</source>
        <translation>Le paramètre «&#xa0;%1&#xa0;» ne contient pas de port TCP&#xa0;: «&#xa0;%2&#xa0;». Aucun journal n&apos;a été envoyé.</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Logs sent successfully</source>
        <translation>Journaux envoyés avec succès</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>Transfer aborted: %1</source>
        <translation>Transfert interrompu : %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Transfer aborted</source>
        <translation>Transfert interrompu</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Impossible to rename the file </source>
        <translation>Impossible de renommer le fichier </translation>
    </message>
    <message>
        <location line="+0"/>
        <source> to </source>
        <translation> en </translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Choose directory to save logs</source>
        <translation>Choisir le dossier où enregistrer les journaux</translation>
    </message>
</context>
<context>
    <name>LogViewerDialog</name>
    <message>
        <location filename="../../logs/LogViewerDialog.cpp" line="+69"/>
        <source>No log file was found in the folder %1</source>
        <translation>Aucun fichier journal n&apos;a été trouvé dans le dossier %1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Reading the log...</source>
        <translation>Lecture du journal...</translation>
    </message>
</context>
<context>
    <name>LogViewerForm</name>
    <message>
        <location filename="../../logs/LogViewerForm.ui" line="+20"/>
        <source>Log viewer</source>
        <translation>Visionneuse de journaux</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Show the first lines of the log (Ctrl+Home)</source>
        <translation>Afficher les premières lignes du journal (Ctrl+Début)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>First lines</source>
        <translation>Premières lignes</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Show the last lines of the log and follow it (Ctrl+End)</source>
        <translation>Afficher les dernières lignes du journal et le suivre (Ctrl+Fin)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Last lines</source>
        <translation>Dernières lignes</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../shell/MainWindow.ui" line="+76"/>
        <source>Project</source>
        <translation>Projet</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Manage Pelorix projects</source>
        <translation>Gérer les projets Pelorix</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Spectrum</source>
        <translation>Spectre</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Viewer 3d</source>
        <translation>Vue 3D</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Projections</source>
        <translation>Projections</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Reconstruction</source>
        <translation>Reconstruction</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Languages</source>
        <translation>Langues</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Tools</source>
        <translation>Outils</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Save as...</source>
        <translation>Enregistrer sous...</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Splash screen</source>
        <translation>Écran d&apos;accueil</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Advanced Settings</source>
        <translation>Paramètres avancés</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>New</source>
        <translation>Nouveau</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Check for updates...</source>
        <translation>Rechercher des mises à jour...</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Send logs</source>
        <translation>Envoyer les journaux</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Quick Start Guide</source>
        <translation>Guide de démarrage rapide</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>User Manual</source>
        <translation>Manuel d&apos;utilisation</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>View log</source>
        <translation>Voir le journal</translation>
    </message>
    <message>
        <location line="+9"/>
        <location filename="../../shell/MainWindowHelp.cpp" line="+169"/>
        <source>Version history</source>
        <translation>Historique des versions</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Edit style</source>
        <translation>Modifier le style</translation>
    </message>
    <message>
        <location filename="../../shell/MainWindowHelp.cpp" line="-123"/>
        <source>Opening help</source>
        <translation>Ouverture de l&apos;aide</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>No documentation found for the current language </source>
        <translation>Aucune documentation n&apos;a été trouvée pour la langue actuelle </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cannot open user manual in: </source>
        <translation>Impossible d&apos;ouvrir le manuel d&apos;utilisation dans&#xa0;: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No program to open PDF files is installed. The user manual is here: %1</source>
        <translation>Aucun programme pour ouvrir les fichiers PDF n&apos;est installé. Le manuel d&apos;utilisation se trouve ici&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>No quick start found for the current language </source>
        <translation>Aucun guide de démarrage rapide n&apos;a été trouvé pour la langue actuelle </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cannot open quick start manual in: </source>
        <translation>Impossible d&apos;ouvrir le guide de démarrage rapide dans&#xa0;: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No program to open PDF files is installed. The quick start guide is here: %1</source>
        <translation>Aucun programme pour ouvrir les fichiers PDF n&apos;est installé. Le guide de démarrage rapide se trouve ici&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Video tutorial</source>
        <translation>Tutoriel vidéo</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>No video tutorial is available.</source>
        <translation>Aucun tutoriel vidéo n&apos;est disponible.</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>Opening history</source>
        <translation>Ouverture de l&apos;historique</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Cannot open history in: </source>
        <translation>Impossible d&apos;ouvrir l&apos;historique dans&#xa0;: </translation>
    </message>
    <message>
        <location filename="../../shell/MainWindowLoading.cpp" line="+15"/>
        <source>Loading project %1</source>
        <translation>Chargement du projet %1</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>Loading error</source>
        <translation>Erreur de chargement</translation>
    </message>
    <message>
        <location filename="../../shell/MainWindowProject.cpp" line="+96"/>
        <source>Some values of the project file are not of the type their key takes. They are read as earlier versions read them; check them and save the project:</source>
        <translation>Certaines valeurs du fichier de projet ne sont pas du type que prend leur clé. Elles sont lues comme les versions précédentes les lisaient&#xa0;; vérifiez-les et enregistrez le projet&#xa0;:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Values converted</source>
        <translation>Valeurs converties</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Opening backup file</source>
        <translation>Ouverture d&apos;un fichier de sauvegarde</translation>
    </message>
    <message>
        <location line="+2"/>
        <source> is a backup file. Do you want to load this autosave?</source>
        <translation> est un fichier de sauvegarde. Voulez-vous charger cette sauvegarde automatique&#xa0;?</translation>
    </message>
    <message>
        <location line="+110"/>
        <source>The project cannot be saved as another project:
%1</source>
        <translation>Le projet ne peut pas être enregistré sous un autre nom&#xa0;:
%1</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Save project as</source>
        <translation>Enregistrer le projet sous</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>Meshes not copied</source>
        <translation>Maillages non copiés</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>These meshes could not be copied into the data folder of the new project:</source>
        <translation>Ces maillages n&apos;ont pas pu être copiés dans le dossier de données du nouveau projet&#xa0;:</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Copying the meshes into the new project...</source>
        <translation>Copie des maillages dans le nouveau projet...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Save as</source>
        <translation>Enregistrer sous</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>The simulation was modified.</source>
        <translation>La simulation a été modifiée.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Do you want to save your changes?</source>
        <translation>Voulez-vous enregistrer vos modifications&#xa0;?</translation>
    </message>
    <message>
        <location line="+62"/>
        <source>Closing project, please wait.</source>
        <translation>Fermeture du projet, veuillez patienter.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Close anyway</source>
        <translation>Fermer quand même</translation>
    </message>
    <message>
        <location filename="../../shell/MainWindowProjectFiles.cpp" line="+45"/>
        <source>Open a simulation...</source>
        <translation>Ouvrir une simulation...</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+11"/>
        <source>Open error</source>
        <translation>Erreur d&apos;ouverture</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>This project file does not exist: </source>
        <translation>Ce fichier de projet n&apos;existe pas&#xa0;: </translation>
    </message>
    <message>
        <location line="-11"/>
        <source>Save error</source>
        <translation>Erreur d&apos;enregistrement</translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+12"/>
        <source>Couldn&apos;t open file: </source>
        <translation>Impossible d&apos;ouvrir le fichier&#xa0;: </translation>
    </message>
    <message>
        <location line="+6"/>
        <source>File error</source>
        <translation>Erreur de fichier</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>Couldn&apos;t create the project data folder: </source>
        <translation>Impossible de créer le dossier de données du projet&#xa0;: </translation>
    </message>
    <message>
        <location line="+52"/>
        <source>Couldn&apos;t save project data in: %1
%2</source>
        <translation>Impossible d&apos;enregistrer les données du projet dans&#xa0;: %1
%2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The project folder is read-only: keep your changes in another project with File &gt; Save as.</source>
        <translation>Le dossier du projet est en lecture seule&#xa0;: conservez vos modifications dans un autre projet avec Fichier &gt; Enregistrer sous.</translation>
    </message>
    <message>
        <location filename="../../shell/ProjectFiles.cpp" line="+90"/>
        <source>%1 (a link to %2)</source>
        <translation>%1 (un lien vers %2)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 %2: the project was not saved</source>
        <translation>%1 %2&#xa0;: le projet n&apos;a pas été enregistré</translation>
    </message>
    <message>
        <location filename="../../shell/MainWindowProjectFiles.cpp" line="-72"/>
        <source>The project data folder %1 %2: remove the link, or make it lead to a folder.</source>
        <translation>Le dossier de données du projet %1 %2&#xa0;: supprimez le lien, ou faites-le mener à un dossier.</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>The project file is read-only: keep your changes in another project with File &gt; Save as.</source>
        <translation>Le fichier de projet est en lecture seule&#xa0;: conservez vos modifications dans un autre projet avec Fichier &gt; Enregistrer sous.</translation>
    </message>
    <message>
        <location line="-30"/>
        <source>An error occurred while saving to: %1
%2</source>
        <translation>Une erreur s&apos;est produite lors de l&apos;enregistrement dans&#xa0;: %1
%2</translation>
    </message>
    <message>
        <location filename="../../shell/MainWindowProject.cpp" line="-192"/>
        <location filename="../../shell/MainWindowProjectFiles.cpp" line="+1"/>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <location filename="../../shell/MainWindowProjectFiles.cpp" line="+124"/>
        <source>The autosave could not keep a copy of your changes.</source>
        <translation>La sauvegarde automatique n&apos;a pas pu garder une copie de vos modifications.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>It tries again every minute and says nothing more until it succeeds.</source>
        <translation>Elle réessaie chaque minute et ne dit plus rien jusqu&apos;à ce qu&apos;elle réussisse.</translation>
    </message>
    <message>
        <location filename="../../shell/MainWindowServices.cpp" line="+43"/>
        <source>Error: </source>
        <translation>Erreur&#xa0;: </translation>
    </message>
    <message>
        <location line="+30"/>
        <source>The spectrum was not computed</source>
        <translation>Le spectre n&apos;a pas été calculé</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Save spectrums</source>
        <translation>Enregistrer les spectres</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>The spectrums are not saved:
%1</source>
        <translation>Les spectres ne sont pas enregistrés&#xa0;:
%1</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>No new version available</source>
        <translation>Aucune nouvelle version disponible</translation>
    </message>
    <message>
        <location line="-47"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Mouse allows to handle movements of the view or to move the selected objects when holding the Shift key:&lt;ul&gt;&lt;li&gt;Left button for rotations&lt;/li&gt;&lt;li&gt;Middle button for translations&lt;/li&gt;&lt;li&gt;Scroll or right button to zoom or rescale the selected objects&lt;/li&gt;&lt;/ul&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La souris déplace la vue, ou les objets sélectionnés en maintenant la touche Maj&#xa0;:&lt;ul&gt;&lt;li&gt;bouton gauche pour les rotations&lt;/li&gt;&lt;li&gt;bouton du milieu pour les translations&lt;/li&gt;&lt;li&gt;molette ou bouton droit pour zoomer ou changer l&apos;échelle des objets sélectionnés&lt;/li&gt;&lt;/ul&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="-28"/>
        <source>(read-only)</source>
        <translation>(lecture seule)</translation>
    </message>
    <message>
        <location line="+76"/>
        <source>No new version is available: Pelorix version %1.%2.%3 is up to date.</source>
        <translation>Aucune nouvelle version n&apos;est disponible&#xa0;: Pelorix version %1.%2.%3 est à jour.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Failed to check for new version of Pelorix software, please check logs</source>
        <translation>La recherche de nouvelle version de Pelorix a échoué, veuillez consulter les journaux</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Failed to check for new version</source>
        <translation>Échec de la recherche de nouvelle version</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Log viewer</source>
        <translation>Visionneuse de journaux</translation>
    </message>
    <message>
        <location filename="../../shell/ProjectFiles.cpp" line="-48"/>
        <source>: no extension found.</source>
        <translation>&#xa0;: aucune extension trouvée.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>: invalid extension </source>
        <translation>&#xa0;: extension invalide </translation>
    </message>
    <message>
        <location line="+9"/>
        <source>It is a folder, not a file.</source>
        <translation>C&apos;est un dossier, pas un fichier.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>It is a named pipe (FIFO), not a regular file.</source>
        <translation>C&apos;est un tube nommé (FIFO), pas un fichier ordinaire.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>It is a device, not a regular file.</source>
        <translation>C&apos;est un périphérique, pas un fichier ordinaire.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>It is a socket, not a regular file.</source>
        <translation>C&apos;est une socket, pas un fichier ordinaire.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>It is not a regular file.</source>
        <translation>Ce n&apos;est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <location filename="../../shell/MainWindowHistory.cpp" line="+33"/>
        <location line="+2"/>
        <location line="+31"/>
        <source>Could not refresh the simulation!</source>
        <translation>La simulation n&apos;a pas pu être actualisée&#xa0;!</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Error while computing the simulation information:
</source>
        <translation>Erreur lors du calcul des informations de la simulation&#xa0;:
</translation>
    </message>
</context>
<context>
    <name>MergeWorker</name>
    <message>
        <location filename="../../workers/MergeWorker.cpp" line="+33"/>
        <source>Error while merging the analytical and scatter images:
</source>
        <translation>Erreur lors de la fusion des images analytiques et de diffusion&#xa0;:
</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Error while merging the analytical and scatter images: unknown error.</source>
        <translation>Erreur lors de la fusion des images analytiques et de diffusion&#xa0;: erreur inconnue.</translation>
    </message>
</context>
<context>
    <name>MeshReadWorker</name>
    <message>
        <location filename="../../../world/sample/MeshReadWorker.cpp" line="+29"/>
        <source>Unknown error encountered while reading the mesh files</source>
        <translation>Erreur inconnue lors de la lecture des fichiers de maillage</translation>
    </message>
</context>
<context>
    <name>MonteCarloForm</name>
    <message>
        <location filename="../../worldWidget/MonteCarloForm.ui" line="+20"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Enable scatter simulation</source>
        <translation>Activer la simulation de la diffusion</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Nbr. of
photons:</source>
        <translation>Nbre de
photons&#xa0;:</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Number of X-ray photons launched during the Monte Carlo simulation.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Nombre de photons X lancés pendant la simulation Monte-Carlo.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Manually run a Monte Carlo Simulation for the current preview angle.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Lancer à la main une simulation Monte-Carlo pour l&apos;angle de l&apos;aperçu actuel.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Manually run
a MCS</source>
        <translation>Lancer une
MCS à la main</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Angular subsampling:</source>
        <translation>Sous-échantillonnage angulaire&#xa0;:</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Advanced options</source>
        <translation>Options avancées</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Blurring applied to the scatter signal to reduce the noise in this signal and to take advantage on the fact that it is a very low frequency signal. Blurring kernel is Gaussian.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Flou appliqué au signal de diffusion pour en réduire le bruit, en tirant parti du fait que c&apos;est un signal de très basse fréquence. Le noyau du flou est gaussien.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;FWHM of the Gaussian blurring kernel applied to scatter signal.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Largeur à mi-hauteur du noyau gaussien de flou appliqué au signal de diffusion.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Compute automatically the blurring FWHM to apply to the scatter signal, based on the distance between the sample and the detector.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Calculer automatiquement la largeur à mi-hauteur du flou appliqué au signal de diffusion, d&apos;après la distance entre l&apos;échantillon et le détecteur.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+47"/>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <location line="-20"/>
        <location line="+10"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Multiplying factor applied to the MCS images to make the direct image match the analytical simulation amplitude (radio).&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Facteur multiplicatif appliqué aux images de la MCS pour que l&apos;image directe ait l&apos;amplitude de la simulation analytique (radiographie).&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>Scatter scaling:</source>
        <translation>Échelle de la diffusion&#xa0;:</translation>
    </message>
    <message>
        <location line="-187"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Enabling this option will run a Monte Carlo simulation along with the standard analytical simulation and merge the resulting blurred scatter signal with the analytical simulation.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Avec cette option, une simulation Monte-Carlo est lancée en plus de la simulation analytique standard, et le signal de diffusion obtenu, lissé, est fusionné avec la simulation analytique.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+72"/>
        <location line="+10"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Subsampling factor along the angular axis of the tomography. Result is then subsampled to match the original angular sampling. Example: A factor of 3 will run a scatter simulation for every third radiograph of the full tomography.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Facteur de sous-échantillonnage le long de l&apos;axe angulaire de la tomographie. Le résultat est ensuite rééchantillonné pour retrouver l&apos;échantillonnage angulaire d&apos;origine. Exemple&#xa0;: un facteur 3 lance une simulation de la diffusion toutes les trois radiographies de la tomographie complète.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+58"/>
        <source>Scatter blurring (FWHM):</source>
        <translation>Flou de la diffusion (LMH)&#xa0;:</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Compute automatically the multiplying factor applied to the MCS images to match the intensity in the analytical simulation image (radio).&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Calculer automatiquement le facteur multiplicatif appliqué aux images de la MCS pour retrouver l&apos;intensité de l&apos;image de la simulation analytique (radiographie).&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Max scatters:</source>
        <translation>Diffusions max.&#xa0;:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Limits the maximum number of scatters a photon can undergo. A value of -1 means no limit. A lower value will give a less accurate result but a faster run time.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Limite le nombre de diffusions qu&apos;un photon peut subir. La valeur -1 signifie sans limite. Une valeur plus basse donne un résultat moins exact mais un calcul plus rapide.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Saves the photons hitting the detector in a text file.&lt;/p&gt;&lt;p&gt;Activating it will slow down the simulation significantly.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Enregistre les photons qui atteignent le détecteur dans un fichier texte.&lt;/p&gt;&lt;p&gt;Cette option ralentit nettement la simulation.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Save phase space</source>
        <translation>Enregistrer l&apos;espace des phases</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Seed:</source>
        <translation>Graine&#xa0;:</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Seed for the random number generator. With a given seed, the outcome of the simulation will always be the same, given all the parameters are the same.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Graine du générateur de nombres aléatoires. Avec une même graine et les mêmes paramètres, la simulation donne toujours le même résultat.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;View X-ray photon trajectories in the 3D viewer.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Afficher les trajectoires des photons X dans la vue 3D.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Draw photon
trajectories</source>
        <translation>Tracer les trajectoires
des photons</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Nbr. of drawn
photons:</source>
        <translation>Nbre de photons
tracés&#xa0;:</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Clear
trajectories</source>
        <translation>Effacer les
trajectoires</translation>
    </message>
</context>
<context>
    <name>MonteCarloWidget</name>
    <message>
        <location filename="../../worldWidget/MonteCarloWidget.cpp" line="+117"/>
        <source>%1 %2 lies outside %3 to %4; the run uses it as it is.</source>
        <translation>%1 %2 est en dehors de %3 à %4&#xa0;; la simulation l&apos;utilise tel quel.</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>The automatic scatter scaling is 0: the filtered beam brings no photon to the detector, so the run adds no scatter.</source>
        <translation>Le facteur d&apos;échelle automatique du diffusé vaut 0&#xa0;: le faisceau filtré n&apos;apporte aucun photon au détecteur, la simulation n&apos;ajoute donc aucune diffusion.</translation>
    </message>
    <message>
        <location line="-24"/>
        <source>Number of photons</source>
        <translation>Nombre de photons</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Angular subsampling</source>
        <translation>Sous-échantillonnage angulaire</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Number of drawn photons</source>
        <translation>Nombre de photons tracés</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Scatter blurring</source>
        <translation>Flou du diffusé</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Scatter scaling</source>
        <translation>Facteur d&apos;échelle du diffusé</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The automatic scatter scaling cannot be computed: %1</source>
        <translation>Le facteur d&apos;échelle automatique du diffusé ne peut pas être calculé&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Max scatters</source>
        <translation>Diffusions max.</translation>
    </message>
</context>
<context>
    <name>MonteCarloWorker</name>
    <message>
        <location filename="../../workers/MonteCarloWorker.cpp" line="+59"/>
        <source>Unknown error encountered</source>
        <translation>Erreur inconnue</translation>
    </message>
</context>
<context>
    <name>NewProjectWindow</name>
    <message>
        <location filename="../../shell/NewProjectWindow.cpp" line="+32"/>
        <source>Project name</source>
        <translation>Nom du projet</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Name: </source>
        <translation>Nom&#xa0;: </translation>
    </message>
    <message>
        <location line="+25"/>
        <location line="+5"/>
        <source>Project name error</source>
        <translation>Erreur de nom de projet</translation>
    </message>
    <message>
        <location line="-5"/>
        <source>No project name specified</source>
        <translation>Aucun nom de projet n&apos;a été indiqué</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>A project name containing &quot;.autosave_&quot; isn&apos;t valid.</source>
        <translation>Un nom de projet contenant «&#xa0;.autosave_&#xa0;» n&apos;est pas valide.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Select project location...</source>
        <translation>Choisir l&apos;emplacement du projet...</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>A project named %1 in %2 already exists. Do you want to continue and overwrite the files in this project?</source>
        <translation>Un projet nommé %1 existe déjà dans %2. Voulez-vous continuer et écraser les fichiers de ce projet&#xa0;?</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Project path exists</source>
        <translation>Le chemin du projet existe</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the name must be one folder name, without &quot;/&quot; and other than &quot;.&quot; or &quot;..&quot;</source>
        <translation>le nom doit être un seul nom de dossier, sans « / » et autre que « . » ou « .. »</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Project error</source>
        <translation>Erreur de projet</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Impossible to create the project directory %1: %2</source>
        <translation>Impossible de créer le dossier du projet %1 : %2</translation>
    </message>
</context>
<context>
    <name>PSFForm</name>
    <message>
        <location filename="../../worldWidget/PSFForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>Point Spread Function</source>
        <translation>Fonction d&apos;étalement du point</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Model:</source>
        <translation>Modèle&#xa0;:</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Select a PSF model</source>
        <translation>Choisir un modèle de PSF</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>FWHM:</source>
        <translation>LMH&#xa0;:</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>No file loaded: the previous curve is used</source>
        <translation>Aucun fichier chargé&#xa0;: la courbe précédente est utilisée</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Load empirical model from file
(CSV file containing lines with &apos;frequency;amplitude&apos;)</source>
        <translation>Charger un modèle empirique depuis un fichier
(fichier CSV de lignes «&#xa0;fréquence;amplitude&#xa0;»)</translation>
    </message>
</context>
<context>
    <name>PSFWidget</name>
    <message>
        <location filename="../../worldWidget/PSFWidget.cpp" line="+37"/>
        <source>None</source>
        <translation>Aucune</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Gaussian PSF</source>
        <translation>PSF gaussienne</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Lorentzian/Cauchy MTF</source>
        <translation>FTM lorentzienne (Cauchy)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Empirical MTF</source>
        <translation>FTM empirique</translation>
    </message>
    <message>
        <location line="+44"/>
        <source>Open MTF File</source>
        <translation>Ouvrir un fichier de FTM</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Couldn&apos;t open file.</source>
        <translation>Impossible d&apos;ouvrir le fichier.</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>The MTF was not changed: </source>
        <translation>La FTM n&apos;a pas été modifiée&#xa0;: </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unknown exception.</source>
        <translation>Exception inconnue.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>PixelReadout</name>
    <message>
        <location filename="../../tabs/projection/PixelReadout.cpp" line="+33"/>
        <source>Nanometers</source>
        <translation>Nanomètres</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Micrometers</source>
        <translation>Micromètres</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Millimeters</source>
        <translation>Millimètres</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Centimeters</source>
        <translation>Centimètres</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Meters</source>
        <translation>Mètres</translation>
    </message>
</context>
<context>
    <name>ProjectSelectionForm</name>
    <message>
        <location filename="../../shell/ProjectSelectionForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+133"/>
        <location line="+6"/>
        <source>New project</source>
        <translation>Nouveau projet</translation>
    </message>
    <message>
        <location line="+34"/>
        <location line="+6"/>
        <source>Open project</source>
        <translation>Ouvrir un projet</translation>
    </message>
    <message>
        <location line="+60"/>
        <location line="+6"/>
        <source>Startup manual</source>
        <translation>Prise en main</translation>
    </message>
    <message>
        <location line="+34"/>
        <location line="+6"/>
        <source>Video tutorial</source>
        <translation>Tutoriel vidéo</translation>
    </message>
    <message>
        <location line="+58"/>
        <location line="+6"/>
        <source>Examples</source>
        <translation>Exemples</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>Recent projects</source>
        <translation>Projets récents</translation>
    </message>
</context>
<context>
    <name>ProjectionInfoForm</name>
    <message>
        <location filename="../../tabs/projection/ProjectionInfoForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+76"/>
        <source>Run tomography simulation</source>
        <translation>Lancer la simulation de la tomographie</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Stop simulation</source>
        <translation>Arrêter la simulation</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>Preview options</source>
        <translation>Options de l&apos;aperçu</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Refresh preview</source>
        <translation>Actualiser l&apos;aperçu</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>Auto
refresh:</source>
        <translation>Actualisation
auto&#xa0;:</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Image:</source>
        <translation>Image&#xa0;:</translation>
    </message>
    <message>
        <location line="+24"/>
        <location line="+135"/>
        <source>Angle:</source>
        <translation>Angle&#xa0;:</translation>
    </message>
    <message>
        <location line="-104"/>
        <source>Select preview angle for projection image</source>
        <translation>Choisir l&apos;angle de l&apos;aperçu de la projection</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Projection selection</source>
        <translation>Choix de la projection</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>Image Id:</source>
        <translation>N° d&apos;image&#xa0;:</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Select simulated projection image</source>
        <translation>Choisir une projection simulée</translation>
    </message>
</context>
<context>
    <name>ProjectionInfoWidget</name>
    <message>
        <location filename="../../tabs/projection/ProjectionInfoWidget.cpp" line="+291"/>
        <source>Run tomography simulation</source>
        <translation>Lancer la simulation de la tomographie</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+162"/>
        <source>Refresh preview</source>
        <translation>Actualiser l&apos;aperçu</translation>
    </message>
    <message>
        <location line="-146"/>
        <source>Incorrect parameters</source>
        <translation>Paramètres incorrects</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>without scatter</source>
        <translation>sans diffusion</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>with scatter</source>
        <translation>avec diffusion</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>without scatter, scatter merge incomplete</source>
        <translation>sans diffusion, fusion de la diffusion incomplète</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>, of other Monte Carlo settings</source>
        <translation>, d&apos;autres réglages Monte-Carlo</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>, of Monte Carlo settings not recorded</source>
        <translation>, de réglages Monte-Carlo non enregistrés</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>These projections were computed from another set-up than the one shown.</source>
        <translation>Ces projections ont été calculées à partir d&apos;une autre configuration que celle affichée.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>These projections were computed with other projection matrices.</source>
        <translation>Ces projections ont été calculées avec d&apos;autres matrices de projection.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>These projections were computed from other meshes (%1).</source>
        <translation>Ces projections ont été calculées à partir d&apos;autres maillages (%1).</translation>
    </message>
    <message>
        <location line="-50"/>
        <source>without scatter, scatter merge made from other radiographs</source>
        <translation>sans diffusion, fusion de la diffusion faite à partir d&apos;autres radiographies</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>without scatter, scatter merge out of date</source>
        <translation>sans diffusion, fusion de la diffusion périmée</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Projection selection</source>
        <translation>Choix de la projection</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>The projections folder holds no whole series: %1.</source>
        <translation>Le dossier des projections ne contient pas de série complète : %1.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The scatter merged into these projections was computed with other Monte Carlo settings than the ones shown.</source>
        <translation>La diffusion fusionnée dans ces projections a été calculée avec d&apos;autres réglages Monte-Carlo que ceux affichés.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The record of the merged projections does not say which Monte Carlo settings their scatter was computed with.</source>
        <translation>L&apos;enregistrement des projections fusionnées ne dit pas avec quels réglages Monte-Carlo leur diffusion a été calculée.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>no image yet</source>
        <translation>aucune image pour l&apos;instant</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 of %2 images</source>
        <translation>%1 images sur %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 images so far</source>
        <translation>%1 images pour l&apos;instant</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Another program writes into the projections folder: a run can start once it has ended.</source>
        <translation>Un autre programme écrit dans le dossier des projections : un calcul pourra démarrer quand il sera terminé.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Another program writes the projections: %1
%2</source>
        <translation>Un autre programme écrit les projections : %1
%2</translation>
    </message>
    <message>
        <location line="-141"/>
        <location line="+151"/>
        <source>Cancel preview</source>
        <translation>Annuler l&apos;aperçu</translation>
    </message>
</context>
<context>
    <name>ProjectionRunControl</name>
    <message>
        <location filename="../../tabs/projection/ProjectionRunControl.cpp" line="+60"/>
        <source>Computing projections</source>
        <translation>Calcul des projections</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Computing reference images</source>
        <translation>Calcul des images de référence</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Computing dark images</source>
        <translation>Calcul des images de noir</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Simulation not started</source>
        <translation>Simulation non lancée</translation>
    </message>
    <message>
        <location line="+71"/>
        <source>images of the previous run, which did not finish (its program was ended): %1</source>
        <translation>images de la simulation précédente, qui ne s&apos;est pas terminée (son programme a été arrêté)&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>images of the previous series (radiographs, reference and dark images): %1</source>
        <translation>images de la série précédente (radiographies, images de référence et de noir) : %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>band images of the previous series&apos; images: %1</source>
        <translation>images par bande des images de la série précédente&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>images of an earlier series, which the previous run was replacing: %1</source>
        <translation>images d&apos;une série antérieure, que la simulation précédente remplaçait&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>files at names the new run writes that no record lists (copied in, or of an earlier version: whose they are is not known), which the new run writes over: %1 (%2)</source>
        <translation>fichiers aux noms qu&apos;écrit la nouvelle simulation qu&apos;aucun enregistrement ne répertorie (copiés, ou d&apos;une version antérieure&#xa0;: on ne sait pas à qui ils sont), que la nouvelle simulation remplace&#xa0;: %1 (%2)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the radiographs with scatter and their scatter images</source>
        <translation>les radiographies avec diffusion et leurs images de diffusion</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the mean flat and dark images</source>
        <translation>les images moyennes de référence et de noir</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the preprocessed projections</source>
        <translation>les projections prétraitées</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>reconstructions made from the previous series: %1</source>
        <translation>reconstructions faites à partir de la série précédente : %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>other files made from the previous series: %1</source>
        <translation>autres fichiers faits à partir de la série précédente&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>records of earlier results: %1</source>
        <translation>enregistrements de résultats précédents&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Files of an earlier run were found. Would you like to run a new simulation? These files will be replaced or deleted; your other files stay.</source>
        <translation>Des fichiers d&apos;une simulation précédente ont été trouvés. Voulez-vous lancer une nouvelle simulation ? Ces fichiers seront remplacés ou supprimés ; vos autres fichiers restent.</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Couldn&apos;t process simulation, no simulation setup found.</source>
        <translation>Impossible de traiter la simulation&#xa0;: aucun montage de simulation trouvé.</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+20"/>
        <location line="+103"/>
        <location line="+290"/>
        <source>Simulation error</source>
        <translation>Erreur de simulation</translation>
    </message>
    <message>
        <location line="-401"/>
        <source>Parameter error</source>
        <translation>Erreur de paramètre</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The meshes of %1 are still being read. Start again once they are loaded.</source>
        <translation>Les maillages de %1 sont encore en cours de lecture. Relancez une fois qu&apos;ils sont chargés.</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Simulation already running</source>
        <translation>Simulation déjà en cours</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>A simulation is already running. Do you want to stop it?</source>
        <translation>Une simulation est déjà en cours. Voulez-vous l&apos;arrêter&#xa0;?</translation>
    </message>
    <message>
        <location line="+82"/>
        <source>A reconstruction is running. Start the simulation once it has ended, or stop it in the Reconstruction tab.</source>
        <translation>Une reconstruction est en cours. Lancez la simulation une fois qu&apos;elle est terminée, ou arrêtez-la dans l&apos;onglet Reconstruction.</translation>
    </message>
    <message>
        <location line="+84"/>
        <source>Removing the previous results</source>
        <translation>Suppression des résultats précédents</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>... and %1 more</source>
        <translation>... et %1 de plus</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The previous results could not all be deleted, the simulation does not start:
</source>
        <translation>Les résultats précédents n&apos;ont pas tous pu être supprimés, la simulation ne démarre pas&#xa0;:
</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Select projections directory</source>
        <translation>Choisir le dossier des projections</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Replace the files of the earlier run?</source>
        <translation>Remplacer les fichiers de la simulation précédente&#xa0;?</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>The files of the projections folder could not be looked at, the simulation does not start:
</source>
        <translation>Les fichiers du dossier des projections n&apos;ont pas pu être examinés, la simulation ne démarre pas&#xa0;:
</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Error while creating projections directory:
</source>
        <translation>Erreur lors de la création du dossier des projections&#xa0;:
</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>Error while running the simulation, please check the log file.</source>
        <translation>Erreur pendant la simulation, veuillez consulter le fichier journal.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Error while computing the simulation:
</source>
        <translation>Erreur lors du calcul de la simulation&#xa0;:
</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Simulation stopped: its images have been removed.</source>
        <translation>Simulation arrêtée&#xa0;: ses images ont été supprimées.</translation>
    </message>
    <message>
        <location line="+59"/>
        <location line="+7"/>
        <location line="+100"/>
        <location line="+8"/>
        <source>MCS error</source>
        <translation>Erreur de la MCS</translation>
    </message>
    <message>
        <location line="-114"/>
        <source>Photon trajectories can&apos;t be drawn in the 3D view while running a full tomography simulation.</source>
        <translation>Les trajectoires des photons ne peuvent pas être tracées dans la vue 3D pendant la simulation d&apos;une tomographie complète.</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+100"/>
        <location line="+8"/>
        <source>Error while running MCS:
</source>
        <translation>Erreur pendant l&apos;exécution de la MCS&#xa0;:
</translation>
    </message>
    <message>
        <location line="-108"/>
        <source>MCS already running</source>
        <translation>MCS déjà en cours</translation>
    </message>
    <message>
        <location line="+80"/>
        <source>Adding scatter component to projections</source>
        <translation>Ajout de la composante de diffusion aux projections</translation>
    </message>
</context>
<context>
    <name>ProjectionStatusBarForm</name>
    <message>
        <location filename="../../tabs/projection/ProjectionStatusBarForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Radio (ADU)</source>
        <translation>Radiographie (ADU)</translation>
    </message>
    <message>
        <location line="+27"/>
        <location line="+32"/>
        <source>Mean counts in a flat field pixel</source>
        <translation>Nombre moyen de coups dans un pixel de l&apos;image de référence</translation>
    </message>
    <message>
        <location line="-29"/>
        <source>Mean:</source>
        <translation>Moyenne&#xa0;:</translation>
    </message>
    <message>
        <location line="+39"/>
        <location line="+32"/>
        <source>Standard deviation in the flat field as a percentage of the mean counts</source>
        <translation>Écart type dans l&apos;image de référence, en pourcentage du nombre moyen de coups</translation>
    </message>
    <message>
        <location line="-29"/>
        <source>Noise:</source>
        <translation>Bruit&#xa0;:</translation>
    </message>
    <message>
        <location line="+47"/>
        <location line="+36"/>
        <source>Average detected energy</source>
        <translation>Énergie moyenne détectée</translation>
    </message>
    <message>
        <location line="-33"/>
        <source>Average
energy:</source>
        <translation>Énergie
moyenne&#xa0;:</translation>
    </message>
    <message>
        <location line="+91"/>
        <source>Pixels</source>
        <translation>Pixels</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Value:</source>
        <translation>Valeur&#xa0;:</translation>
    </message>
</context>
<context>
    <name>ProjectionStatusBarWidget</name>
    <message>
        <location filename="../../tabs/projection/ProjectionStatusBarWidget.cpp" line="+17"/>
        <source>counts</source>
        <translation>coups</translation>
    </message>
    <message>
        <location line="+10"/>
        <source> counts</source>
        <translation> coups</translation>
    </message>
    <message>
        <location line="+2"/>
        <source> keV</source>
        <translation> keV</translation>
    </message>
</context>
<context>
    <name>ProjectionWidget</name>
    <message>
        <location filename="../../tabs/projection/ProjectionWidget.cpp" line="+251"/>
        <source>The set-up cannot be computed:
</source>
        <translation>Le montage ne peut pas être calculé&#xa0;:
</translation>
    </message>
    <message>
        <location line="+175"/>
        <source>Error: </source>
        <translation>Erreur&#xa0;: </translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Couldn&apos;t process simulation, no simulation setup found.</source>
        <translation>Impossible de traiter la simulation&#xa0;: aucun montage de simulation trouvé.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Preview error</source>
        <translation>Erreur de l&apos;aperçu</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>No preview can be computed: the project folder %1 is read-only, and %2, where its previews are written instead, cannot be written either.</source>
        <translation>Aucun aperçu ne peut être calculé&#xa0;: le dossier du projet %1 est en lecture seule, et %2, où ses aperçus sont écrits à sa place, ne peut pas non plus être écrit.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Error while computing preview image, please check the log file.</source>
        <translation>Erreur lors du calcul de l&apos;aperçu, veuillez consulter le fichier journal.</translation>
    </message>
    <message>
        <location line="+106"/>
        <source>No Monte Carlo preview of this set-up yet. Run one with &quot;Manually run a MCS&quot; on the Scatter Simulation page.</source>
        <translation>Pas encore d&apos;aperçu Monte-Carlo de ce montage. Lancez-en un avec «&#xa0;Lancer une MCS à la main&#xa0;» sur la page Simulation de la diffusion.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>No preview of this set-up yet. Refresh the preview to compute it.</source>
        <translation>Pas encore d&apos;aperçu de ce montage. Actualisez l&apos;aperçu pour le calculer.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The stored preview was computed for another set-up. Refresh the preview to compute it for this one.</source>
        <translation>L&apos;aperçu enregistré a été calculé pour une autre configuration. Actualisez l&apos;aperçu pour le calculer pour celle-ci.</translation>
    </message>
    <message>
        <location line="-119"/>
        <source>Preview computation error</source>
        <translation>Erreur de calcul de l&apos;aperçu</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Error while computing the preview:
</source>
        <translation>Erreur lors du calcul de l&apos;aperçu&#xa0;:
</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>File doesn&apos;t exist: </source>
        <translation>Le fichier n&apos;existe pas&#xa0;: </translation>
    </message>
    <message>
        <location line="+205"/>
        <source>The image shown has been deleted:
%1</source>
        <translation>L&apos;image affichée a été supprimée&#xa0;:
%1</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../../app/MainWindowStart.cpp" line="+21"/>
        <source>Pelorix cannot start</source>
        <translation>Pelorix ne peut pas démarrer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The simulation data could not be loaded:</source>
        <translation>Les données de simulation n&apos;ont pas pu être chargées&#xa0;:</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Settings &gt; Advanced Settings &gt; Number of threads</source>
        <translation>Paramètres &gt; Paramètres avancés &gt; Nombre de threads</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>unknown error</source>
        <translation>erreur inconnue</translation>
    </message>
    <message>
        <location filename="../../app/MyQApplication.cpp" line="+41"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The program goes on; what the action did before it failed stays done. If this happens again, send the log to Kelvara with Tools &gt; Send logs.</source>
        <translation>Le programme continue&#xa0;; ce que l&apos;action avait fait avant d&apos;échouer reste fait. Si cela se reproduit, envoyez le journal à Kelvara avec Outils &gt; Envoyer les journaux.</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>The last action could not be completed: %1</source>
        <translation>La dernière action n&apos;a pas pu aboutir&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The last action could not be completed, for a reason it did not name.</source>
        <translation>La dernière action n&apos;a pas pu aboutir, pour une raison qu&apos;elle n&apos;a pas nommée.</translation>
    </message>
    <message>
        <location filename="../../app/ProgramStartup.cpp" line="+63"/>
        <source>Simulation resources not found.</source>
        <translation>Ressources de simulation introuvables.</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Please contact Kelvara!</source>
        <translation>Veuillez contacter Kelvara&#xa0;!</translation>
    </message>
    <message>
        <location line="+19"/>
        <location filename="../../shell/MainWindowServices.cpp" line="-31"/>
        <source>Product upgrade failed</source>
        <translation>Échec de la mise à jour du produit</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../../shell/MainWindowServices.cpp" line="+1"/>
        <source>Failed to launch product upgrade process, please check logs</source>
        <translation>Impossible de lancer la mise à jour du produit, veuillez consulter les journaux</translation>
    </message>
    <message>
        <location filename="../../shell/MainWindow.cpp" line="+176"/>
        <source>Compatible GPU detected</source>
        <translation>GPU compatible détecté</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Configure the processing devices to use GPU computing to speed up the simulations and reconstructions.</source>
        <translation>Configurez les processeurs de calcul pour utiliser le GPU et accélérer les simulations et les reconstructions.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>GPU not found</source>
        <translation>GPU introuvable</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The GPU previously selected isn&apos;t available anymore. Please reconfigure the processing devices.</source>
        <translation>Le GPU choisi précédemment n&apos;est plus disponible. Veuillez reconfigurer les processeurs de calcul.</translation>
    </message>
    <message>
        <location filename="../../shell/MainWindowProject.cpp" line="-160"/>
        <source>New project</source>
        <translation>Nouveau projet</translation>
    </message>
    <message>
        <location filename="../../shell/NewProjectWindow.cpp" line="-63"/>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <location filename="../../../world/WorldErrors.cpp" line="+74"/>
        <location filename="../../../world/WorldFile.cpp" line="+211"/>
        <source>Object </source>
        <translation>L&apos;objet </translation>
    </message>
    <message>
        <location line="+62"/>
        <source> is not a valid composition</source>
        <translation> n&apos;est pas une composition valide</translation>
    </message>
    <message>
        <location line="+5"/>
        <source> no composition specified</source>
        <translation> aucune composition indiquée</translation>
    </message>
    <message>
        <location line="+4"/>
        <source> invalid density.</source>
        <translation> masse volumique invalide.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source> has no mesh.</source>
        <translation> n&apos;a pas de maillage.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>mesh %1 holds no triangle.</source>
        <translation>le maillage %1 ne contient aucun triangle.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>a length must be a finite number, 0 or more.</source>
        <translation>une longueur doit être un nombre fini, positif ou nul.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>it must be greater than 0.</source>
        <translation>elle doit être supérieure à 0.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the renderer computes in single precision, which holds lengths from </source>
        <translation>le moteur de rendu calcule en simple précision, qui représente les longueurs de </translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+111"/>
        <source> to </source>
        <translation> à </translation>
    </message>
    <message>
        <location line="-99"/>
        <source>a density must be a finite number, 0 or more.</source>
        <translation>une masse volumique doit être un nombre fini, positif ou nul.</translation>
    </message>
    <message>
        <location line="+35"/>
        <source> pixels: </source>
        <translation> pixels&#xa0;: </translation>
    </message>
    <message>
        <location line="+6"/>
        <source> of memory, %1 leaves the program </source>
        <translation> de mémoire&#xa0;; %1 en laisse au programme </translation>
    </message>
    <message>
        <location line="+4"/>
        <source>each side needs at least one pixel.</source>
        <translation>chaque côté demande au moins un pixel.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>an image holds at most 2147483647 pixels.</source>
        <translation>une image contient au plus 2147483647 pixels.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>a run needs at least </source>
        <translation>un calcul demande au moins </translation>
    </message>
    <message>
        <location line="+3"/>
        <source> projections: their geometry alone needs </source>
        <translation> projections&#xa0;: leur géométrie seule demande </translation>
    </message>
    <message>
        <location line="+10"/>
        <source>at least one projection is needed.</source>
        <translation>au moins une projection est nécessaire.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>a number of images must be 0 or more.</source>
        <translation>un nombre d&apos;images doit être positif ou nul.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>from a file of %1 named by source.name, and source.name = &quot;%2&quot; names none.</source>
        <translation>dans un fichier de %1 nommé par source.name, et source.name = &quot;%2&quot; n&apos;en nomme aucun.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>from %1 (named by source.name), which does not exist.</source>
        <translation>dans %1 (nommé par source.name), qui n&apos;existe pas.</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>from %1 (named by source.name), which %2.</source>
        <translation>dans %1 (nommé par source.name), qui %2.</translation>
    </message>
    <message>
        <location line="-145"/>
        <source> (the material file %1)</source>
        <translation> (le fichier de matériau %1)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>: its mass fractions, summing to %1, at a density of %2 kg/m3 give up to %3 per metre, beyond %4, the most the renderer holds in single precision.</source>
        <translation>&#xa0;: ses fractions massiques, de somme %1, à une masse volumique de %2 kg/m3 donnent jusqu&apos;à %3 par mètre, au-delà de %4, le plus grand nombre que le moteur de rendu représente en simple précision.</translation>
    </message>
    <message>
        <location line="+147"/>
        <source>a source of type 0 reads tabulated spectra </source>
        <translation>une source de type 0 lit des spectres tabulés </translation>
    </message>
    <message>
        <location line="+8"/>
        <source>the element tables hold photon energies from </source>
        <translation>les tables des éléments couvrent les énergies de photon de </translation>
    </message>
    <message>
        <location line="+8"/>
        <source>an energy spread must be a finite number, 0 or more.</source>
        <translation>une largeur en énergie doit être un nombre fini, positif ou nul.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the line is sampled up to energy + %1 x sigmaEnergy = </source>
        <translation>la raie est échantillonnée jusqu&apos;à energy + %1 x sigmaEnergy = </translation>
    </message>
    <message>
        <location line="+11"/>
        <source>the source model must be 0 (tabulated spectra), 1 or 2 (reflection X-ray tube), 3 (transmission X-ray tube) or 4 (monochromatic line).</source>
        <translation>le modèle de source doit être 0 (spectres tabulés), 1 ou 2 (tube à rayons X à réflexion), 3 (tube à rayons X à transmission) ou 4 (raie monochromatique).</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the source&apos;s current or flux must be a finite number greater than 0.</source>
        <translation>le courant ou le flux de la source doit être un nombre fini supérieur à 0.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>the camera&apos;s counts per electron must be a finite number greater than 0.</source>
        <translation>le nombre de coups par électron de la caméra doit être un nombre fini supérieur à 0.</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>no light would reach the camera and every image would be at the dark level.</source>
        <translation>aucune lumière n&apos;atteindrait la caméra et chaque image serait au niveau du noir.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>a fraction must be a number from 0 to 1.</source>
        <translation>une fraction doit être un nombre de 0 à 1.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it must be a finite number, 0 or more.</source>
        <translation>la valeur doit être un nombre fini, positif ou nul.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>a scintillator without matter absorbs no photon: </source>
        <translation>un scintillateur sans matière n&apos;absorbe aucun photon&#xa0;: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>a scintillator without thickness absorbs no photon: </source>
        <translation>un scintillateur sans épaisseur n&apos;absorbe aucun photon&#xa0;: </translation>
    </message>
    <message>
        <location line="+5"/>
        <source>a saturation level must be greater than 0.</source>
        <translation>un niveau de saturation doit être supérieur à 0.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>a refractive index must be a finite number greater than 0.</source>
        <translation>un indice de réfraction doit être un nombre fini supérieur à 0.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>a lens-coupled detector needs a numerical aperture greater than 0: no light would reach the camera and every image would be at the dark level.</source>
        <translation>un détecteur couplé par objectif demande une ouverture numérique supérieure à 0&#xa0;: aucune lumière n&apos;atteindrait la caméra et chaque image serait au niveau du noir.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>it exceeds the scintillator&apos;s refractive index %1: the lens would have no cone of light and every image would be at the dark level.</source>
        <translation>elle dépasse l&apos;indice de réfraction du scintillateur, %1&#xa0;: l&apos;objectif n&apos;aurait aucun cône de lumière et chaque image serait au niveau du noir.</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>at least one frame is needed per image.</source>
        <translation>il faut au moins une trame par image.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>a magnification must be a finite number greater than 0.</source>
        <translation>un grandissement doit être un nombre fini supérieur à 0.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>an exposure time must be a finite number greater than 0.</source>
        <translation>un temps d&apos;exposition doit être un nombre fini strictement positif.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>a pixel&apos;s exposure (pixel area x exposure time x frames = %1 m2 s) is below %2, the smallest number the renderer holds in single precision.</source>
        <translation>l&apos;exposition d&apos;un pixel (surface du pixel x temps d&apos;exposition x images = %1 m2 s) est inférieure à %2, le plus petit nombre que le moteur de rendu représente en simple précision.</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>not &quot;Linear&quot; nor &quot;Optimized&quot;; the energy bands are optimised.</source>
        <translation>ni «&#xa0;Linear&#xa0;» ni «&#xa0;Optimized&#xa0;»&#xa0;; les bandes d&apos;énergie sont optimisées.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>only 0 is known; no computation uses the value.</source>
        <translation>seul 0 est connu&#xa0;; aucun calcul n&apos;utilise la valeur.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>each image sums %1 frames of %2 s, %3 days of exposure.</source>
        <translation>chaque image additionne %1 trames de %2 s, soit %3 jours d&apos;exposition.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>a camera has 1 to 32 bits; no computation uses the value.</source>
        <translation>une caméra a de 1 à 32 bits&#xa0;; aucun calcul n&apos;utilise cette valeur.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>no detector of the catalogue has this name; the project&apos;s own scintillator, lens, camera and PSF are used.</source>
        <translation>aucun détecteur du catalogue ne porte ce nom&#xa0;; le scintillateur, l&apos;objectif, la caméra et la PSF du projet sont utilisés.</translation>
    </message>
    <message>
        <location line="+14"/>
        <location line="+7"/>
        <source>Mesh </source>
        <translation>Le maillage </translation>
    </message>
    <message>
        <location line="-6"/>
        <source> is not a closed surface: %1 of its %2 triangles coincide with another one; its inside is undefined and each ray crosses every copy.</source>
        <translation> n&apos;est pas une surface fermée&#xa0;: %1 de ses %2 triangles coïncident avec un autre&#xa0;; son intérieur n&apos;est pas défini et chaque rayon traverse chaque copie.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source> is not a closed surface: its inside is undefined and the images may be wrong there.</source>
        <translation> n&apos;est pas une surface fermée&#xa0;: son intérieur n&apos;est pas défini et les images peuvent y être fausses.</translation>
    </message>
    <message>
        <location line="-87"/>
        <source>at least one energy band is needed.</source>
        <translation>au moins une bande d&apos;énergie est nécessaire.</translation>
    </message>
    <message>
        <location line="-387"/>
        <source> (read as %1)</source>
        <translation> (lu comme %1)</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>scale = [%1]: the body reaches %2 m from the origin; the renderer computes in single precision, which holds bodies within %3 m of it.</source>
        <translation>scale = [%1]&#xa0;: l&apos;objet s&apos;étend jusqu&apos;à %2 m de l&apos;origine&#xa0;; le moteur de rendu calcule en simple précision, qui ne tient que les objets situés à moins de %3 m de celle-ci.</translation>
    </message>
    <message>
        <location line="+340"/>
        <source>at most %1 energy bands can be computed.</source>
        <translation>au plus %1 bandes d&apos;énergie peuvent être calculées.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>the PSF model must be 0 (none), 1 (Gaussian), 2 (Lorentzian), 3 (data file) or 4 (curve).</source>
        <translation>le modèle de PSF doit être 0 (aucun), 1 (gaussien), 2 (lorentzien), 3 (fichier de données) ou 4 (courbe).</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>a scatter simulation needs at least one photon.</source>
        <translation>une simulation de diffusion nécessite au moins un photon.</translation>
    </message>
    <message>
        <location line="+16"/>
        <location line="+4"/>
        <source>Scintillator composition : </source>
        <translation>Composition du scintillateur&#xa0;: </translation>
    </message>
    <message>
        <location line="-2"/>
        <source> is not a valid value.</source>
        <translation> n&apos;est pas une valeur valide.</translation>
    </message>
    <message>
        <location filename="../../../world/WorldRenderModes.cpp" line="+23"/>
        <source>Radio</source>
        <translation>Radiographie</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Flat</source>
        <translation>Image de référence</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Dark</source>
        <translation>Image de noir</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Attenuation</source>
        <translation>Atténuation</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Phase shift</source>
        <translation>Déphasage</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Interaction length</source>
        <translation>Longueur d&apos;interaction</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Nbr surfaces crossed</source>
        <translation>Nbre de surfaces traversées</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>MCS - All</source>
        <translation>MCS - Tout</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>MCS - Direct</source>
        <translation>MCS - Direct</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MCS - Scatter</source>
        <translation>MCS - Diffusion</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>MCS - Scatter smoothed</source>
        <translation>MCS - Diffusion lissée</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Attenuation (%)</source>
        <translation>Atténuation (%)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Phase shift (radians)</source>
        <translation>Déphasage (radians)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Intersection length (meters)</source>
        <translation>Longueur d&apos;intersection (mètres)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Intersections (#)</source>
        <translation>Intersections (#)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Counts (ADU)</source>
        <translation>Coups (ADU)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>counts</source>
        <translation>coups</translation>
    </message>
    <message>
        <location filename="../../../world/WorldFile.cpp" line="+2"/>
        <source> in the project file: a density must be a finite number, 0 or more.</source>
        <translation> dans le fichier du projet&#xa0;: une masse volumique doit être un nombre fini, positif ou nul.</translation>
    </message>
    <message>
        <location line="+103"/>
        <source>a number of images must be a whole number from %1 to 2147483647.</source>
        <translation>un nombre d&apos;images doit être un entier de %1 à 2147483647.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>a detector side must be a whole number of pixels from %1 to 2147483647.</source>
        <translation>un côté du détecteur doit être un nombre entier de pixels de %1 à 2147483647.</translation>
    </message>
    <message>
        <location filename="../../../world/WorldKeys.cpp" line="+22"/>
        <source>a number from -2147483648 to 2147483647</source>
        <translation>un nombre de -2147483648 à 2147483647</translation>
    </message>
    <message>
        <location filename="../../../world/records/JsonConversions.cpp" line="+37"/>
        <source>%1 is expected; read as %2.</source>
        <translation>on attend %1&#xa0;; lu comme %2.</translation>
    </message>
    <message>
        <location line="+66"/>
        <source>a number</source>
        <translation>un nombre</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>true or false</source>
        <translation>true ou false</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>a text in double quotes</source>
        <translation>un texte entre guillemets droits</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>an object in braces</source>
        <translation>un objet entre accolades</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>a list in brackets</source>
        <translation>une liste entre crochets</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>a whole number from %1 to %2</source>
        <translation>un nombre entier de %1 à %2</translation>
    </message>
    <message>
        <location filename="../../../world/sample/ObjectSampleJson.cpp" line="+24"/>
        <source>a list of three numbers</source>
        <translation>une liste de trois nombres</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>the value it had</source>
        <translation>la valeur qu&apos;il avait</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <location filename="../../widgets/QtButtonTexts.cpp" line="+13"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save All</source>
        <translation>Tout enregistrer</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Yes</source>
        <translation>&amp;Oui</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Yes to &amp;All</source>
        <translation>Oui à &amp;tout</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;No</source>
        <translation>&amp;Non</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>N&amp;o to All</source>
        <translation>Non à to&amp;ut</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Abort</source>
        <translation>Abandonner</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ignore</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Discard</source>
        <translation>Ne pas enregistrer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Restore Defaults</source>
        <translation>Restaurer les valeurs par défaut</translation>
    </message>
</context>
<context>
    <name>RecentProjectForm</name>
    <message>
        <location filename="../../widgets/RecentProjectForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+123"/>
        <source>Created:</source>
        <translation>Créé le&#xa0;:</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>Last modified:</source>
        <translation>Modifié le&#xa0;:</translation>
    </message>
</context>
<context>
    <name>RecentProjectWidget</name>
    <message>
        <location filename="../../widgets/RecentProjectWidget.cpp" line="+23"/>
        <source>%1 (autosave copy)</source>
        <translation>%1 (sauvegarde automatique)</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Open project </source>
        <translation>Ouvrir le projet </translation>
    </message>
</context>
<context>
    <name>ReconstructionForm</name>
    <message>
        <location filename="../../tabs/reconstruction/ReconstructionForm.ui" line="+9"/>
        <location filename="../../tabs/reconstruction/ReconstructionWidget.cpp" line="+151"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
</context>
<context>
    <name>ReconstructionInfoForm</name>
    <message>
        <location filename="../../tabs/reconstruction/ReconstructionInfoForm.ui" line="+12"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Start volume reconstruction</source>
        <translation>Lancer la reconstruction du volume</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Stop simulation</source>
        <translation>Arrêter la simulation</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Single slice reconstruction</source>
        <translation>Reconstruction d&apos;une coupe</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Start single slice reconstruction</source>
        <translation>Lancer la reconstruction d&apos;une coupe</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Slice id:</source>
        <translation>N° de coupe&#xa0;:</translation>
    </message>
</context>
<context>
    <name>ReconstructionInfoWidget</name>
    <message>
        <location filename="../../tabs/reconstruction/ReconstructionInfoWidget.cpp" line="+134"/>
        <source>The projections folder is being read: a reconstruction can start once it has been.</source>
        <translation>Le dossier des projections est en cours de lecture&#xa0;: une reconstruction pourra démarrer une fois qu&apos;il aura été lu.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Another program writes into the projections folder (%1): a reconstruction can start once that run has ended.</source>
        <translation>Un autre programme écrit dans le dossier des projections (%1) : une reconstruction pourra démarrer quand ce calcul sera terminé.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Single slice reconstruction.</source>
        <translation>Reconstruction d&apos;une coupe.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Full volume reconstruction.</source>
        <translation>Reconstruction du volume entier.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>You should run a simulation in the Projections tab to run a slice reconstruction.</source>
        <translation>Lancez d&apos;abord une simulation dans l&apos;onglet Projections pour reconstruire une coupe.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>You should run a simulation in the Projections tab to run a volume reconstruction.</source>
        <translation>Lancez d&apos;abord une simulation dans l&apos;onglet Projections pour reconstruire le volume.</translation>
    </message>
</context>
<context>
    <name>ReconstructionResultsPage</name>
    <message>
        <location filename="../../tabs/reconstruction/ReconstructionResultsPage.cpp" line="+122"/>
        <source>Listing the reconstructions in %1...</source>
        <translation>Lecture de la liste des reconstructions de %1...</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>No reconstruction of a %1 x %2 x %3 voxel volume in %4.</source>
        <translation>Aucune reconstruction d&apos;un volume de %1 x %2 x %3 voxels dans %4.</translation>
    </message>
    <message>
        <location line="+86"/>
        <source>%1 (another project&apos;s)</source>
        <translation>%1 (d&apos;un autre projet)</translation>
    </message>
    <message>
        <location line="+109"/>
        <source>Failed to load: </source>
        <translation>Impossible de charger&#xa0;: </translation>
    </message>
    <message>
        <location line="+23"/>
        <source>, the scatter computed with other Monte Carlo settings than the ones shown</source>
        <translation>, la diffusion calculée avec d&apos;autres réglages Monte-Carlo que ceux affichés</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>, the scatter computed with Monte Carlo settings its record does not name</source>
        <translation>, la diffusion calculée avec des réglages Monte-Carlo que son enregistrement ne nomme pas</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>, computed from another set-up than the one shown</source>
        <translation>, calculées à partir d&apos;une autre configuration que celle affichée</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>, computed with other projection matrices</source>
        <translation>, calculées avec d&apos;autres matrices de projection</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>, computed from other meshes (%1)</source>
        <translation>, calculées à partir d&apos;autres maillages (%1)</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>unknown projections</source>
        <translation>projections inconnues</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 of another project: its record names no image of this project&apos;s projections folder</source>
        <translation>%1 d&apos;un autre projet&#xa0;: son enregistrement ne nomme aucune image du dossier des projections de ce projet</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>unknown projections (%1)</source>
        <translation>projections inconnues (%1)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1, not the series in the projections folder now (%2)</source>
        <translation>%1, pas la série du dossier des projections (%2)</translation>
    </message>
    <message>
        <location line="+21"/>
        <location line="+17"/>
        <source>Reconstructed from: %1</source>
        <translation>Reconstruit à partir de&#xa0;: %1</translation>
    </message>
    <message>
        <location line="-17"/>
        <source>being checked...</source>
        <translation>en cours de vérification...</translation>
    </message>
    <message>
        <location line="+160"/>
        <source>Deleting the reconstructions made stale...</source>
        <translation>Suppression des reconstructions devenues obsolètes...</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>The reconstruction shown has been deleted:
%1</source>
        <translation>La reconstruction affichée a été supprimée&#xa0;:
%1</translation>
    </message>
    <message>
        <location line="+64"/>
        <source>Attenuation coefficient (%1)</source>
        <translation>Coefficient d&apos;atténuation (%1)</translation>
    </message>
</context>
<context>
    <name>ReconstructionRunControl</name>
    <message>
        <location filename="../../tabs/reconstruction/ReconstructionRunControl.cpp" line="+35"/>
        <source>Step %1: %2</source>
        <translation>Étape %1&#xa0;: %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Time remaining in this step: %1</source>
        <translation>Temps restant pour cette étape&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+82"/>
        <source>the projection or transformation matrices</source>
        <translation>les matrices de projection ou de transformation</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the geometry or the detector (distances, angles, detector size or pixel size)</source>
        <translation>la géométrie ou le détecteur (distances, angles, taille du détecteur ou des pixels)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the source, the filters or the detector, whose mean energy the phase retrieval reads</source>
        <translation>la source, les filtres ou le détecteur, dont la récupération de phase lit l&apos;énergie moyenne</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>what their record, of an earlier version, does not tell</source>
        <translation>ce que leur enregistrement, d&apos;une version antérieure, ne dit pas</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>Waiting for the previous results to be deleted...</source>
        <translation>En attente de la suppression des résultats précédents...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Waiting for the running simulation to end...</source>
        <translation>En attente de la fin de la simulation en cours...</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>A simulation is running. Start the reconstruction once it has ended.</source>
        <translation>Une simulation est en cours. Lancez la reconstruction une fois qu&apos;elle est terminée.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Reconstruction not started</source>
        <translation>Reconstruction non lancée</translation>
    </message>
    <message>
        <location line="-160"/>
        <location line="+176"/>
        <location line="+6"/>
        <source>Reading the projections folder...</source>
        <translation>Lecture du dossier des projections...</translation>
    </message>
    <message>
        <location line="-168"/>
        <source>The project had unsaved changes: it is saved before the reconstruction starts.</source>
        <translation>Le projet avait des modifications non enregistrées : il est enregistré avant le lancement de la reconstruction.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Undo your last change (Ctrl+Z)</source>
        <translation>Annulez votre dernière modification (Ctrl+Z)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Undo your last %1 changes (Ctrl+Z %1 times)</source>
        <translation>Annulez vos %1 dernières modifications (Ctrl+Z %1 fois)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Redo 1 change (Ctrl+Y)</source>
        <translation>Rétablissez 1 modification (Ctrl+Y)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Redo %1 changes (Ctrl+Y %1 times)</source>
        <translation>Rétablissez %1 modifications (Ctrl+Y %1 fois)</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>The projections in %1 were computed from another set-up than the one shown, which differs in %2. %3 to reconstruct them, or run the simulation again in the Projections tab.</source>
        <translation>Les projections de %1 ont été calculées à partir d&apos;une autre configuration que celle affichée, qui diffère par %2. %3 pour les reconstruire, ou relancez la simulation dans l&apos;onglet Projections.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The projections in %1 were computed from another set-up than the one shown, which differs in %2, and no undo or redo brings it back. Run the simulation again in the Projections tab to reconstruct this set-up.</source>
        <translation>Les projections de %1 ont été calculées à partir d&apos;une autre configuration que celle affichée, qui diffère par %2, et aucune annulation ni aucun rétablissement ne la ramène. Relancez la simulation dans l&apos;onglet Projections pour reconstruire cette configuration.</translation>
    </message>
    <message>
        <location line="+143"/>
        <source>Failed to create reconstruction directory</source>
        <translation>Impossible de créer le dossier de reconstruction</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Projections not found, please process projections before use</source>
        <translation>Projections introuvables, veuillez calculer les projections d&apos;abord</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>No run has written into the projections folder %1: run the simulation first in the Projections tab.</source>
        <translation>Aucune simulation n&apos;a écrit dans le dossier des projections %1 : lancez d&apos;abord la simulation dans l&apos;onglet Projections.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>No reference images found. Please check in general settings that you simulated more than zero reference images.</source>
        <translation>Aucune image de référence trouvée. Vérifiez dans les réglages généraux que vous avez simulé au moins une image de référence.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>No dark images found. Please check in general settings that you simulated more than zero dark images.</source>
        <translation>Aucune image de noir trouvée. Vérifiez dans les réglages généraux que vous avez simulé au moins une image de noir.</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+5"/>
        <source>%1 projection images were found in the projections folder, but the set-up has %2 projections. Please run the simulation again in the Projections tab.</source>
        <translation>%1 projections ont été trouvées dans le dossier des projections, mais le montage en compte %2. Veuillez relancer la simulation dans l&apos;onglet Projections.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The reconstruction cannot start while another program writes into the projections folder %1 (%2). It can start once that run has ended.</source>
        <translation>La reconstruction ne peut pas démarrer tant qu&apos;un autre programme écrit dans le dossier des projections %1 (%2). Elle pourra démarrer à la fin de ce calcul.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Failed to set up the reconstruction:
</source>
        <translation>Impossible de préparer la reconstruction&#xa0;:
</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The reconstructed volume needs at least one voxel in each direction and voxel sizes above zero. Please check the reconstruction settings.</source>
        <translation>Le volume reconstruit demande au moins un voxel dans chaque direction et des tailles de voxel supérieures à zéro. Veuillez vérifier les réglages de la reconstruction.</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>Volume reconstruction</source>
        <translation>Reconstruction du volume</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Single slice reconstruction for slice %1</source>
        <translation>Reconstruction de la coupe %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%p% of this step</source>
        <translation>%p&#xa0;% de cette étape</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>Files that no record vouches for as an earlier reconstruction&apos;s stand at names this reconstruction writes (copied in, changed since, or of an earlier version: whose they are is not known): %1 file(s) in %2 (%3). Would you like to replace them? No keeps them, and the reconstruction does not start.</source>
        <translation>Des fichiers qu&apos;aucun enregistrement ne reconnaît comme ceux d&apos;une reconstruction précédente se trouvent aux noms qu&apos;écrit cette reconstruction (copiés, modifiés depuis, ou d&apos;une version antérieure&#xa0;: on ne sait pas à qui ils sont)&#xa0;: %1 fichier(s) dans %2 (%3). Voulez-vous les remplacer&#xa0;? Non les conserve, et la reconstruction ne démarre pas.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Replace files at the reconstruction&apos;s names?</source>
        <translation>Remplacer des fichiers aux noms de la reconstruction&#xa0;?</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Reconstruction error</source>
        <translation>Erreur de reconstruction</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Error while computing the reconstruction:
</source>
        <translation>Erreur lors du calcul de la reconstruction&#xa0;:
</translation>
    </message>
</context>
<context>
    <name>ReconstructionStatusBarForm</name>
    <message>
        <location filename="../../tabs/reconstruction/ReconstructionStatusBarForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Image:</source>
        <translation>Image&#xa0;:</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Volume slice</source>
        <translation>Coupe du volume</translation>
    </message>
    <message>
        <location line="+80"/>
        <source>Pixels</source>
        <translation>Pixels</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Value:</source>
        <translation>Valeur&#xa0;:</translation>
    </message>
</context>
<context>
    <name>ReconstructionTreeForm</name>
    <message>
        <location filename="../../worldWidget/ReconstructionTreeForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Min transmission: </source>
        <translation>Transmission min.&#xa0;: </translation>
    </message>
    <message>
        <location line="+48"/>
        <source>Filters</source>
        <translation>Filtres</translation>
    </message>
    <message>
        <location line="-51"/>
        <location line="+26"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Transmissions below the given value will be capped to this value.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Les transmissions inférieures à cette valeur sont ramenées à cette valeur.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+48"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Percent of the Nyquist frequency where the Hann&lt;/p&gt;&lt;p&gt;window starts to be applied to the ramp filter.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Pourcentage de la fréquence de Nyquist à partir duquel la fenêtre&lt;/p&gt;&lt;p&gt;de Hann est appliquée au filtre rampe.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Ramp apodization: &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Apodisation de la rampe&#xa0;: &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>Phase retrieval</source>
        <translation>Récupération de phase</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Delta / beta:</source>
        <translation>Delta / bêta&#xa0;:</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Manually configure the reconstruction geometry.</source>
        <translation>Configurer à la main la géométrie de la reconstruction.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Manual geometry setup</source>
        <translation>Géométrie manuelle</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>Voxel size (µm)</source>
        <translation>Taille de voxel (µm)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>ROI (voxels)</source>
        <translation>ROI (voxels)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Offset (voxels)</source>
        <translation>Décalage (voxels)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Z</source>
        <translation>Z</translation>
    </message>
    <message>
        <location line="+82"/>
        <location line="+18"/>
        <source>Position of the rotation axis in the projections, in pixels. Position is given according to the center of the projections.</source>
        <translation>Position de l&apos;axe de rotation dans les projections, en pixels, comptée depuis le centre des projections.</translation>
    </message>
    <message>
        <location line="-15"/>
        <source>Axis:</source>
        <translation>Axe&#xa0;:</translation>
    </message>
</context>
<context>
    <name>ReconstructionWorker</name>
    <message>
        <location filename="../../workers/ReconstructionWorker.cpp" line="+27"/>
        <source>Unknown error encountered</source>
        <translation>Erreur inconnue</translation>
    </message>
</context>
<context>
    <name>RecordWords</name>
    <message>
        <location filename="../../document/RecordWords.cpp" line="+38"/>
        <source>radiographs</source>
        <translation>radiographies</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>reference images</source>
        <translation>images de référence</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>dark images</source>
        <translation>images de noir</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>scatter images</source>
        <translation>images de diffusion</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>meshes</source>
        <translation>maillages</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>cannot be read</source>
        <translation>ne peut pas être lu</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>is too large to be a record (%1 MB, more than any run&apos;s record takes)</source>
        <translation>est trop volumineux pour être un enregistrement (%1 Mo, plus que n&apos;en prend l&apos;enregistrement de toute simulation)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>is a folder, not a file</source>
        <translation>est un dossier, pas un fichier</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>is a named pipe (FIFO), not a regular file</source>
        <translation>est un tube nommé (FIFO), pas un fichier ordinaire</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>is a device, not a regular file</source>
        <translation>est un périphérique, pas un fichier ordinaire</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>is a socket, not a regular file</source>
        <translation>est une socket, pas un fichier ordinaire</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>is not a regular file</source>
        <translation>n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>is a link that leads round in a loop of links</source>
        <translation>est un lien qui tourne en rond dans une boucle de liens</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>is a link to %1, which does not exist</source>
        <translation>est un lien vers %1, qui n&apos;existe pas</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>is a link to %1, which leads to no file</source>
        <translation>est un lien vers %1, qui ne mène à aucun fichier</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>cannot be opened: %1</source>
        <translation>ne peut pas être ouvert&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>no record of what it was made from</source>
        <translation>aucun enregistrement ne dit à partir de quoi il a été fait</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>its record %1 %2</source>
        <translation>son enregistrement %1 %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>made without the setting %1</source>
        <translation>fait sans le réglage %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>made with other settings: %1 changed</source>
        <translation>fait avec d&apos;autres réglages&#xa0;: %1 a changé</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>made with other settings: %1 %2, now %3</source>
        <translation>fait avec d&apos;autres réglages&#xa0;: %1 %2, maintenant %3</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>made from other %1: %2 then, %3 now</source>
        <translation>fait à partir d&apos;autres %1&#xa0;: %2 alors, %3 maintenant</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>made from other %1: %2 was not among them</source>
        <translation>fait à partir d&apos;autres %1&#xa0;: %2 n&apos;en faisait pas partie</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>made from other %1: %2 has changed</source>
        <translation>fait à partir d&apos;autres %1&#xa0;: %2 a été modifié</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>made from other %1: %2 is gone</source>
        <translation>fait à partir d&apos;autres %1&#xa0;: %2 a disparu</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>its record does not list %1</source>
        <translation>son enregistrement ne liste pas %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 has changed since it was made</source>
        <translation>%1 a été modifié depuis sa création</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 is gone</source>
        <translation>%1 a disparu</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the projections folder %1 cannot be read: %2</source>
        <translation>le dossier des projections %1 ne peut pas être lu&#xa0;: %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the projections cannot be listed: %1</source>
        <translation>les projections ne peuvent pas être listées&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Projections with scatter (%1 merged images)</source>
        <translation>Projections avec diffusion (%1 images fusionnées)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Projections without scatter: scatter merge not taken, %1</source>
        <translation>Projections sans diffusion&#xa0;: fusion de la diffusion non retenue, %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Projections without scatter: the scatter merge is incomplete (%1 of %2 merged images)</source>
        <translation>Projections sans diffusion&#xa0;: la fusion de la diffusion est incomplète (%1 sur %2 images fusionnées)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Projections without scatter: scatter merge %1</source>
        <translation>Projections sans diffusion&#xa0;: fusion de la diffusion écartée, %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Projections without scatter</source>
        <translation>Projections sans diffusion</translation>
    </message>
</context>
<context>
    <name>RemainingTime</name>
    <message>
        <location filename="../../widgets/RemainingTime.cpp" line="+28"/>
        <source>%1 hour</source>
        <translation>%1 heure</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 hours</source>
        <translation>%1 heures</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 minute</source>
        <translation>%1 minute</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 minutes</source>
        <translation>%1 minutes</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 second</source>
        <translation>%1 seconde</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 seconds</source>
        <translation>%1 secondes</translation>
    </message>
    <message>
        <location line="-21"/>
        <source>Time remaining: %1</source>
        <translation>Temps restant&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>RendererWorker</name>
    <message>
        <location filename="../../workers/RendererWorker.cpp" line="+27"/>
        <source>Unknown error encountered</source>
        <translation>Erreur inconnue</translation>
    </message>
</context>
<context>
    <name>ResultLook</name>
    <message>
        <location filename="../../tabs/reconstruction/ResultLook.cpp" line="+30"/>
        <source>Min transmission</source>
        <translation>Transmission min.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ramp filter</source>
        <translation>Filtre rampe</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ramp apodization</source>
        <translation>Apodisation de la rampe</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Phase retrieval</source>
        <translation>Récupération de phase</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delta / beta</source>
        <translation>Delta / bêta</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Manual geometry setup</source>
        <translation>Géométrie manuelle</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Axis</source>
        <translation>Axe</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Voxel size</source>
        <translation>Taille de voxel</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ROI</source>
        <translation>ROI</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Offset</source>
        <translation>Décalage</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+67"/>
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message>
        <location line="-52"/>
        <source>%1 %2 (shown: %3)</source>
        <translation>%1 %2 (affiché&#xa0;: %3)</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+2"/>
        <source>on</source>
        <translation>oui</translation>
    </message>
    <message>
        <location line="-2"/>
        <location line="+2"/>
        <source>off</source>
        <translation>non</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>No record tells the voxel size it was made with: its scale is assumed from the pages (%1 x %2 %3).</source>
        <translation>Aucun enregistrement ne dit la taille de voxel avec laquelle il a été calculé&#xa0;: son échelle est supposée d&apos;après les pages (%1 x %2 %3).</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Made with other settings than the pages show, which its record does not name: the axes take the voxel size shown.</source>
        <translation>Calculé avec d&apos;autres réglages que ceux des pages, que son enregistrement ne nomme pas&#xa0;: les axes prennent la taille de voxel affichée.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Made with other settings than the pages show: %1.</source>
        <translation>Calculé avec d&apos;autres réglages que ceux des pages&#xa0;: %1.</translation>
    </message>
</context>
<context>
    <name>SceneElementPropertiesWidget</name>
    <message>
        <location filename="../../worldWidget/SceneElementPropertiesWidget.cpp" line="+147"/>
        <source>Add new mesh component</source>
        <translation>Ajouter un composant maillage</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add new sphere component</source>
        <translation>Ajouter un composant sphère</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Add new cylinder component</source>
        <translation>Ajouter un composant cylindre</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Add new cube component</source>
        <translation>Ajouter un composant cube</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add new wedge component</source>
        <translation>Ajouter un composant prisme</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Delete components</source>
        <translation>Supprimer les composants</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Delete subcomponents</source>
        <translation>Supprimer les sous-composants</translation>
    </message>
</context>
<context>
    <name>SceneForm</name>
    <message>
        <location filename="../../worldWidget/SceneForm.ui" line="+14"/>
        <source>Scene</source>
        <translation>Scène</translation>
    </message>
</context>
<context>
    <name>SceneTreeWidget</name>
    <message>
        <location filename="../../worldWidget/SceneTreeWidget.cpp" line="+42"/>
        <source>Show/Hide the object in the 3D view</source>
        <translation>Afficher ou masquer l&apos;objet dans la vue 3D</translation>
    </message>
    <message>
        <location line="+96"/>
        <source>Acquisition Setup</source>
        <translation>Montage d&apos;acquisition</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Detector</source>
        <translation>Détecteur</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Scintillator</source>
        <translation>Scintillateur</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sensor</source>
        <translation>Capteur</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Lens</source>
        <translation>Objectif</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>PSF</source>
        <translation>PSF</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sample</source>
        <translation>Échantillon</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Reconstruction</source>
        <translation>Reconstruction</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Scatter Simulation (beta)</source>
        <translation>Simulation de la diffusion (bêta)</translation>
    </message>
    <message>
        <location line="+215"/>
        <source>Add a sphere</source>
        <translation>Ajouter une sphère</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add a cylinder</source>
        <translation>Ajouter un cylindre</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add a cube</source>
        <translation>Ajouter un cube</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add a wedge</source>
        <translation>Ajouter un prisme</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add a mesh</source>
        <translation>Ajouter un maillage</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+13"/>
        <source>Hide all but this</source>
        <translation>Masquer tous les autres</translation>
    </message>
    <message>
        <location line="-12"/>
        <source>Center component</source>
        <translation>Centrer le composant</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete component</source>
        <translation>Supprimer le composant</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add a subcomponent</source>
        <translation>Ajouter un sous-composant</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Mesh</source>
        <translation>Maillage</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sphere</source>
        <translation>Sphère</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cylinder</source>
        <translation>Cylindre</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cube</source>
        <translation>Cube</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Wedge</source>
        <translation>Prisme</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Delete subcomponent</source>
        <translation>Supprimer le sous-composant</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Delete components</source>
        <translation>Supprimer les composants</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete subcomponents</source>
        <translation>Supprimer les sous-composants</translation>
    </message>
</context>
<context>
    <name>SceneWidget</name>
    <message>
        <location filename="../../worldWidget/SceneComponents.cpp" line="+177"/>
        <source>Select mesh file(s) associated to created component(s)</source>
        <translation>Choisir les fichiers de maillage des composants créés</translation>
    </message>
    <message>
        <location line="+19"/>
        <location line="+13"/>
        <source>Select mesh file(s) associated to created subcomponent</source>
        <translation>Choisir les fichiers de maillage du sous-composant créé</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>Select mesh file(s) associated to existing component</source>
        <translation>Choisir les fichiers de maillage du composant existant</translation>
    </message>
    <message>
        <location line="-22"/>
        <source>Multiple files selected</source>
        <translation>Plusieurs fichiers sélectionnés</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Do you want to merge the selected meshes into a single component?</source>
        <translation>Voulez-vous réunir les maillages sélectionnés en un seul composant&#xa0;?</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>The selected items will be deleted.</source>
        <translation>Les éléments sélectionnés seront supprimés.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Do you want to delete them?</source>
        <translation>Voulez-vous les supprimer&#xa0;?</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Can&apos;t rename sample component</source>
        <translation>Impossible de renommer le composant de l&apos;échantillon</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Can&apos;t rename sample component, another sample component with same name %1 already exists</source>
        <translation>Impossible de renommer le composant de l&apos;échantillon&#xa0;: un autre composant nommé %1 existe déjà</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Can&apos;t rename subcomponent</source>
        <translation>Impossible de renommer le sous-composant</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Can&apos;t rename subcomponent, another subcomponent with same name %1 already exists</source>
        <translation>Impossible de renommer le sous-composant&#xa0;: un autre sous-composant nommé %1 existe déjà</translation>
    </message>
    <message>
        <location filename="../../worldWidget/SceneMeshReads.cpp" line="+180"/>
        <source>Copying mesh files into the project: %v of %m</source>
        <translation>Copie des fichiers de maillage dans le projet&#xa0;: %v sur %m</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Mesh already exists</source>
        <translation>Maillage déjà présent</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Can&apos;t add mesh %1 to component, this mesh has already been added to this component</source>
        <translation>Impossible d&apos;ajouter le maillage %1 au composant&#xa0;: ce maillage y a déjà été ajouté</translation>
    </message>
    <message>
        <location line="+54"/>
        <source>Mesh read error</source>
        <translation>Erreur de lecture du maillage</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Error while reading mesh file:
</source>
        <translation>Erreur lors de la lecture du fichier de maillage&#xa0;:
</translation>
    </message>
</context>
<context>
    <name>ScintillatorForm</name>
    <message>
        <location filename="../../worldWidget/ScintillatorForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Scintillator</source>
        <translation>Scintillateur</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Name:</source>
        <translation>Nom&#xa0;:</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Select a scintillator</source>
        <translation>Choisir un scintillateur</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>Composition:</source>
        <translation>Composition&#xa0;:</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>formula</source>
        <translation>formule</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Density:</source>
        <translation>Masse volumique&#xa0;:</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Gain (optical photons per keV):</source>
        <translation>Gain (photons optiques par keV)&#xa0;:</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Refractive Index:</source>
        <translation>Indice de réfraction&#xa0;:</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Thickness:</source>
        <translation>Épaisseur&#xa0;:</translation>
    </message>
</context>
<context>
    <name>ScintillatorWidget</name>
    <message>
        <location filename="../../worldWidget/ScintillatorWidget.cpp" line="+51"/>
        <source>&lt;custom&gt;</source>
        <translation>&lt;perso&gt;</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cannot find the scintillator named %1 in the database.</source>
        <translation>Impossible de trouver le scintillateur nommé %1 dans la base de données.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Choose name</source>
        <translation>Choisir un nom</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Scintillator name:</source>
        <translation>Nom du scintillateur&#xa0;:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Name used</source>
        <translation>Nom déjà utilisé</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The name %1 is already used. Please choose something else.</source>
        <translation>Le nom %1 est déjà utilisé. Veuillez en choisir un autre.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Saving failed</source>
        <translation>Échec de l&apos;enregistrement</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to save the new scintillator: </source>
        <translation>Impossible d&apos;enregistrer le nouveau scintillateur&#xa0;: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Do you really want to delete the scintillator: </source>
        <translation>Voulez-vous vraiment supprimer le scintillateur&#xa0;: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Couldn&apos;t remove scintillator: </source>
        <translation>Impossible de supprimer le scintillateur&#xa0;: </translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Select a scintillator</source>
        <translation>Choisir un scintillateur</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Current scintillator: </source>
        <translation>Scintillateur actuel&#xa0;: </translation>
    </message>
</context>
<context>
    <name>SeriesWords</name>
    <message>
        <location filename="../../document/SeriesWords.cpp" line="+17"/>
        <source>%1 radiograph</source>
        <translation>%1 radiographie</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>%1 radiographs</source>
        <translation>%1 radiographies</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 reference image</source>
        <translation>%1 image de référence</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>%1 reference images</source>
        <translation>%1 images de référence</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 dark image</source>
        <translation>%1 image de noir</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>%1 dark images</source>
        <translation>%1 images de noir</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the run of %1 at an unknown source</source>
        <translation>la simulation de %1 avec une source inconnue</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the run of %1 at the spectrum %2</source>
        <translation>la simulation de %1 avec le spectre %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the run of %1 at %2</source>
        <translation>la simulation de %1 à %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 of %2 of that run</source>
        <translation>%1 sur %2 de cette simulation</translation>
    </message>
    <message>
        <location line="+3"/>
        <source> (%1 expected)</source>
        <translation> (%1 attendues)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>, %1 of an earlier run</source>
        <translation>, %1 d&apos;une simulation précédente</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>, %1 that no record lists</source>
        <translation>, %1 qu&apos;aucun enregistrement ne répertorie</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>, %1 changed since</source>
        <translation>, %1 modifiées depuis</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>; the run was interrupted</source>
        <translation>&#xa0;; la simulation a été interrompue</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>; the run failed</source>
        <translation>&#xa0;; la simulation a échoué</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>; the run did not finish (its program was ended)</source>
        <translation>&#xa0;; la simulation ne s&apos;est pas terminée (son programme a été arrêté)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>being written by %1</source>
        <translation>en cours d&apos;écriture par %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>, %1 images so far</source>
        <translation>, %1 images pour l&apos;instant</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the projections folder %1 cannot be read: %2</source>
        <translation>le dossier des projections %1 ne peut pas être lu&#xa0;: %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>its record %1 %2</source>
        <translation>son enregistrement %1 %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The projections folder %1 holds %2 image(s) of the series&apos; names that the record of its series does not list (%3), left by an earlier run or copied in. Delete them, then start the reconstruction again.</source>
        <translation>Le dossier des projections %1 contient %2 image(s) aux noms de la série que l&apos;enregistrement de sa série ne liste pas (%3), laissées par une simulation précédente ou copiées. Supprimez-les, puis relancez la reconstruction.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The projections folder %1 holds no whole series: %2.</source>
        <translation>Le dossier des projections %1 ne contient pas de série complète&#xa0;: %2.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source> Delete %1, which no record lists and a new run would keep, then run the simulation again in the Projections tab.</source>
        <translation> Supprimez %1, qu&apos;aucun enregistrement ne liste et qu&apos;une nouvelle simulation garderait, puis relancez la simulation dans l&apos;onglet Projections.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source> Please run the simulation again in the Projections tab.</source>
        <translation> Veuillez relancer la simulation dans l&apos;onglet Projections.</translation>
    </message>
    <message>
        <location line="-5"/>
        <source>There is not enough memory to judge the projections folder %1: %2. Free memory or raise that limit, then start the reconstruction again.</source>
        <translation>La mémoire manque pour juger le dossier des projections %1&#xa0;: %2. Libérez de la mémoire ou relevez cette limite, puis relancez la reconstruction.</translation>
    </message>
</context>
<context>
    <name>SourceForm</name>
    <message>
        <location filename="../../worldWidget/SourceForm.ui" line="+25"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Source type:</source>
        <translation>Type de source&#xa0;:</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Select a source type</source>
        <translation>Choisir un type de source</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Parameters</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <location line="+64"/>
        <source>Anode Compound:</source>
        <translation>Matériau de l&apos;anode&#xa0;:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Select an anode material</source>
        <translation>Choisir le matériau de l&apos;anode</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Voltage:</source>
        <translation>Tension&#xa0;:</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Anode angle:</source>
        <translation>Angle de l&apos;anode&#xa0;:</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>Gap:</source>
        <translation>Entrefer&#xa0;:</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Storage ring current:</source>
        <translation>Courant de l&apos;anneau de stockage&#xa0;:</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Flux (10&lt;span style=&quot; vertical-align:super;&quot;&gt;9&lt;/span&gt; photons.s&lt;span style=&quot; vertical-align:super;&quot;&gt;-1&lt;/span&gt;.sr&lt;span style=&quot; vertical-align:super;&quot;&gt;-1&lt;/span&gt;):&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Flux (10&lt;span style=&quot; vertical-align:super;&quot;&gt;9&lt;/span&gt; photons.s&lt;span style=&quot; vertical-align:super;&quot;&gt;-1&lt;/span&gt;.sr&lt;span style=&quot; vertical-align:super;&quot;&gt;-1&lt;/span&gt;)&#xa0;:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Energy:</source>
        <translation>Énergie&#xa0;:</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Energy FWHM:</source>
        <translation>LMH en énergie&#xa0;:</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Spot dimensions (FWHM)</source>
        <translation>Dimensions du foyer (LMH)</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Width:</source>
        <translation>Largeur&#xa0;:</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Height:</source>
        <translation>Hauteur&#xa0;:</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>Spectrum sampling</source>
        <translation>Échantillonnage du spectre</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Select spectrum samples mode</source>
        <translation>Choisir le mode d&apos;échantillonnage du spectre</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Samples:</source>
        <translation>Échantillons&#xa0;:</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>Filters</source>
        <translation>Filtres</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Add a transmission filter</source>
        <translation>Ajouter un filtre en transmission</translation>
    </message>
    <message>
        <location line="+74"/>
        <source>Composition</source>
        <translation>Composition</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Density</source>
        <translation>Masse volumique</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Thickness</source>
        <translation>Épaisseur</translation>
    </message>
</context>
<context>
    <name>SourceWidget</name>
    <message>
        <location filename="../../worldWidget/SourceFields.cpp" line="+85"/>
        <source>Anode angle:</source>
        <translation>Angle de l&apos;anode&#xa0;:</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Anode thickness:</source>
        <translation>Épaisseur de l&apos;anode&#xa0;:</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>Missing database</source>
        <translation>Base de données manquante</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cannot find the anode compound in the database. Compound: </source>
        <translation>Impossible de trouver le matériau de l&apos;anode dans la base de données. Matériau&#xa0;: </translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Power</source>
        <translation>Puissance</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Current</source>
        <translation>Courant</translation>
    </message>
    <message>
        <location filename="../../worldWidget/SourceFilterTable.cpp" line="+120"/>
        <source>Filters: %1, none shown: this table lists at most %2. Their spectrum is computed, and they are edited in the project file.</source>
        <translation>Filtres : %1, aucun affiché : ce tableau en liste %2 au plus. Leur spectre est calculé, et ils se modifient dans le fichier du projet.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Remove filter</source>
        <translation>Retirer le filtre</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Select or type filter material</source>
        <translation>Choisir ou saisir le matériau du filtre</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Set filter material density</source>
        <translation>Indiquer la masse volumique du matériau du filtre</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Set filter thickness</source>
        <translation>Indiquer l&apos;épaisseur du filtre</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Density automatically imported.</source>
        <translation>Masse volumique importée automatiquement.</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Density unknown. Specify it manually.</source>
        <translation>Masse volumique inconnue. Indiquez-la à la main.</translation>
    </message>
    <message>
        <location line="-19"/>
        <source>Composition </source>
        <translation>La composition </translation>
    </message>
    <message>
        <location line="-100"/>
        <source>Filters</source>
        <translation>Filtres</translation>
    </message>
    <message>
        <location line="+100"/>
        <source> isn&apos;t valid.</source>
        <translation> n&apos;est pas valide.</translation>
    </message>
    <message>
        <location filename="../../worldWidget/SourceKinds.cpp" line="+128"/>
        <source>%1 (missing)</source>
        <translation>%1 (manquant)</translation>
    </message>
    <message>
        <location filename="../../worldWidget/SourceWidget.cpp" line="+126"/>
        <source>X-ray tube - reflexion</source>
        <translation>Tube à rayons X - réflexion</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>X-ray tube - transmission</source>
        <translation>Tube à rayons X - transmission</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Monochromatic</source>
        <translation>Monochromatique</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Optimized sampling</source>
        <translation>Échantillonnage optimisé</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Regular sampling</source>
        <translation>Échantillonnage régulier</translation>
    </message>
    <message>
        <location line="+126"/>
        <source>The spectra file &quot;%1&quot; is missing from the resources folder.</source>
        <translation>Le fichier de spectres «&#xa0;%1&#xa0;» manque dans le dossier des ressources.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The anode table &quot;%1&quot; is missing from the tube folder.</source>
        <translation>La table d&apos;anode «&#xa0;%1&#xa0;» manque dans le dossier des tubes.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The spectrum cannot be computed: %1</source>
        <translation>Le spectre ne peut pas être calculé&#xa0;: %1</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Source not changed</source>
        <translation>Source inchangée</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The spectrum of this source cannot be computed, so the source stays as it was.</source>
        <translation>Le spectre de cette source ne peut pas être calculé&#xa0;: la source reste telle quelle.</translation>
    </message>
</context>
<context>
    <name>SpectrumForm</name>
    <message>
        <location filename="../../tabs/spectrum/SpectrumForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
</context>
<context>
    <name>SpectrumStatusBarForm</name>
    <message>
        <location filename="../../tabs/spectrum/SpectrumStatusBarForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Radio (ADU)</source>
        <translation>Radiographie (ADU)</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Mean:</source>
        <translation>Moyenne&#xa0;:</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Mean counts in a flat field pixel</source>
        <translation>Nombre moyen de coups dans un pixel de l&apos;image de référence</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Noise:</source>
        <translation>Bruit&#xa0;:</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Standard deviation in the flat field as a percentage of the mean counts</source>
        <translation>Écart type dans l&apos;image de référence, en pourcentage du nombre moyen de coups</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Beam</source>
        <translation>Faisceau</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Average Energy:</source>
        <translation>Énergie moyenne&#xa0;:</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Average detected energy</source>
        <translation>Énergie moyenne détectée</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Flux:</source>
        <translation>Flux&#xa0;:</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Photon flux in the X-ray beam per pixel and counting time</source>
        <translation>Flux de photons du faisceau de rayons X par pixel et par temps de comptage</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>Photon flux in the filtered X-ray beam per pixel and counting time</source>
        <translation>Flux de photons du faisceau de rayons X filtré par pixel et par temps de comptage</translation>
    </message>
    <message>
        <location line="-28"/>
        <source>Filtered flux:</source>
        <translation>Flux filtré&#xa0;:</translation>
    </message>
</context>
<context>
    <name>SpectrumStatusBarWidget</name>
    <message>
        <location filename="../../tabs/spectrum/SpectrumStatusBarWidget.cpp" line="+21"/>
        <source> counts</source>
        <translation> coups</translation>
    </message>
    <message>
        <location line="+6"/>
        <source> keV</source>
        <translation> keV</translation>
    </message>
    <message>
        <location line="+6"/>
        <source> photons/pixel/image</source>
        <translation> photons/pixel/image</translation>
    </message>
</context>
<context>
    <name>SpectrumWidget</name>
    <message>
        <location filename="../../tabs/spectrum/SpectrumWidget.cpp" line="+33"/>
        <source>Sampled spectrum</source>
        <translation>Spectre échantillonné</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Filter transmission</source>
        <translation>Transmission des filtres</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Scintillator efficiency</source>
        <translation>Rendement du scintillateur</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Source spectrum</source>
        <translation>Spectre de la source</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Detected spectrum</source>
        <translation>Spectre détecté</translation>
    </message>
    <message>
        <location line="+52"/>
        <location line="+128"/>
        <source>Energy (keV)</source>
        <translation>Énergie (keV)</translation>
    </message>
    <message>
        <location line="-21"/>
        <source>Spectrum Menu</source>
        <translation>Menu du spectre</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save spectrums</source>
        <translation>Enregistrer les spectres</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Save prefix</source>
        <translation>Préfixe d&apos;enregistrement</translation>
    </message>
</context>
<context>
    <name>SpinBox</name>
    <message>
        <location filename="../../widgets/SpinBoxText.cpp" line="+250"/>
        <location line="+71"/>
        <source>%1 isn&apos;t a number.</source>
        <translation>%1 n&apos;est pas un nombre.</translation>
    </message>
    <message>
        <location line="-64"/>
        <source>%1 isn&apos;t a valid number.</source>
        <translation>%1 n&apos;est pas un nombre valide.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>%1 must be greater than %2</source>
        <translation>%1 doit être supérieur à %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 is smaller than the authorized minimum of %2</source>
        <translation>%1 est inférieur au minimum autorisé de %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 must be smaller than %2</source>
        <translation>%1 doit être inférieur à %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 is greater than the authorized maximum of %2</source>
        <translation>%1 est supérieur au maximum autorisé de %2</translation>
    </message>
    <message>
        <location line="+57"/>
        <source>&apos;%1&apos; is read as %2: a number typed without a unit is in %3.</source>
        <translation>&apos;%1&apos; est lu comme %2 : un nombre tapé sans unité est en %3.</translation>
    </message>
    <message>
        <location filename="../../widgets/SpinBox.cpp" line="+209"/>
        <source>%1 lies outside %2 to %3</source>
        <translation>%1 est hors de l&apos;intervalle de %2 à %3</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>: the project&apos;s value, kept as it is until you change it.</source>
        <translation>: la valeur du projet, conservée telle quelle tant que vous ne la modifiez pas.</translation>
    </message>
</context>
<context>
    <name>SplashScreenWidget</name>
    <message>
        <location filename="../../widgets/SplashScreenWidget.cpp" line="+31"/>
        <source>Version %1.%2.%3</source>
        <translation>Version %1.%2.%3</translation>
    </message>
</context>
<context>
    <name>SubComponentWidget</name>
    <message>
        <location filename="../../worldWidget/SubComponentWidget.cpp" line="+34"/>
        <source>Unlink to parent</source>
        <translation>Délier du parent</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Link to parent</source>
        <translation>Lier au parent</translation>
    </message>
</context>
<context>
    <name>TextEditor</name>
    <message>
        <location filename="../../widgets/TextEditor.ui" line="+14"/>
        <source>TextEditor</source>
        <translation>Éditeur de texte</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <location filename="../../app/MaintenanceTool.cpp" line="+36"/>
        <source>The maintenance tool was not found: %1 is not an absolute path.</source>
        <translation>L&apos;outil de maintenance est introuvable&#xa0;: %1 n&apos;est pas un chemin absolu.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The maintenance tool was not found at %1.</source>
        <translation>L&apos;outil de maintenance est introuvable à l&apos;emplacement %1.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The maintenance tool %1 did not answer within %2 seconds.</source>
        <translation>L&apos;outil de maintenance %1 n&apos;a pas répondu en %2 secondes.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The maintenance tool %1 ended abnormally.</source>
        <translation>L&apos;outil de maintenance %1 s&apos;est terminé anormalement.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The maintenance tool %1 ended with exit code %2.</source>
        <translation>L&apos;outil de maintenance %1 s&apos;est terminé avec le code de sortie %2.</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>The maintenance tool %1 could not be started: %2</source>
        <translation>L&apos;outil de maintenance %1 n&apos;a pas pu être lancé&#xa0;: %2</translation>
    </message>
    <message>
        <location filename="../../app/UpdateCheck.cpp" line="+60"/>
        <source>The maintenance tool gave no answer.</source>
        <translation>L&apos;outil de maintenance n&apos;a donné aucune réponse.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The maintenance tool&apos;s answer could not be read.</source>
        <translation>La réponse de l&apos;outil de maintenance n&apos;a pas pu être lue.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The maintenance tool&apos;s answer holds an invalid version: &quot;%1&quot;.</source>
        <translation>La réponse de l&apos;outil de maintenance contient une version invalide&#xa0;: «&#xa0;%1&#xa0;».</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <location filename="../../app/UpdateDialog.ui" line="+14"/>
        <source>A new version of %1 is available</source>
        <translation>Une nouvelle version de %1 est disponible</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;%1 version &lt;span style=&quot; font-weight:600;&quot;&gt;%2.%3.%4&lt;/span&gt; is available&lt;/p&gt;&lt;p&gt;Do you want to upgrade from current version &lt;span style=&quot; font-weight:600;&quot;&gt;%5.%6.%7&lt;/span&gt;?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La version &lt;span style=&quot; font-weight:600;&quot;&gt;%2.%3.%4&lt;/span&gt; de %1 est disponible&lt;/p&gt;&lt;p&gt;Voulez-vous mettre à jour la version actuelle &lt;span style=&quot; font-weight:600;&quot;&gt;%5.%6.%7&lt;/span&gt;&#xa0;?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Check for product upgrades on startup</source>
        <translation>Rechercher les mises à jour au démarrage</translation>
    </message>
</context>
<context>
    <name>UploadFileOverTcp</name>
    <message>
        <location filename="../../logs/UploadFileOverTcp.cpp" line="+38"/>
        <source>Connection refused by the server.</source>
        <translation>Connexion refusée par le serveur.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The host terminated the connection.</source>
        <translation>L&apos;hôte a fermé la connexion.</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+59"/>
        <source>Connection with the server can&apos;t be established!</source>
        <translation>La connexion avec le serveur ne peut pas être établie&#xa0;!</translation>
    </message>
    <message>
        <location line="-56"/>
        <source>The following error occurred: </source>
        <translation>L&apos;erreur suivante s&apos;est produite&#xa0;: </translation>
    </message>
    <message>
        <location line="+8"/>
        <source>No file to send.</source>
        <translation>Aucun fichier à envoyer.</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>No remote file name was given for the following file:</source>
        <translation>Aucun nom de fichier distant n&apos;a été donné pour le fichier suivant&#xa0;:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The remote file name is longer than %1 bytes:</source>
        <translation>Le nom de fichier distant dépasse %1 octets&#xa0;:</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Cannot open the following file for upload:</source>
        <translation>Impossible d&apos;ouvrir le fichier suivant pour l&apos;envoi&#xa0;:</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>The following file got shorter while it was being sent:</source>
        <translation>Le fichier suivant a raccourci pendant son envoi&#xa0;:</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Bad command. Data received: </source>
        <translation>Commande incorrecte. Données reçues&#xa0;: </translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Timeout. No server response</source>
        <translation>Délai dépassé. Pas de réponse du serveur</translation>
    </message>
</context>
<context>
    <name>Viewer3D_V2</name>
    <message>
        <location filename="../../viewers/scene3d/Viewer3DDetail.cpp" line="+199"/>
        <source>Simplified display of large meshes</source>
        <translation>Affichage simplifié des grands maillages</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>Drawing the scene: %1 of %2 objects...</source>
        <translation>Dessin de la scène : %1 objets sur %2...</translation>
    </message>
    <message>
        <location line="-3"/>
        <source>Drawing in full detail: %1 of %2 objects... Turning or zooming the view stops it.</source>
        <translation>Dessin en détail : %1 objets sur %2... Tourner ou zoomer la vue l&apos;arrête.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Simplifying large meshes...</source>
        <translation>Simplification des grands maillages...</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Large meshes are drawn simplified to keep the window responsive. Double-click the view to draw them in full detail once.</source>
        <translation>Les grands maillages sont dessinés simplifiés pour que la fenêtre reste réactive. Double-cliquez sur la vue pour les dessiner une fois en détail.</translation>
    </message>
</context>
<context>
    <name>Viewer3dHeaderForm</name>
    <message>
        <location filename="../../viewers/scene3d/Viewer3dHeaderForm.ui" line="+14"/>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Isometric view</source>
        <translation>Vue isométrique</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>XY side view</source>
        <translation>Vue de côté XY</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>XZ side view</source>
        <translation>Vue de côté XZ</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>YZ side view</source>
        <translation>Vue de côté YZ</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>Viewer 3d settings</source>
        <translation>Réglages de la vue 3D</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Sample Stage Angle:</source>
        <translation>Angle de la platine&#xa0;:</translation>
    </message>
</context>
<context>
    <name>Viewer3dHeaderWidget</name>
    <message>
        <location filename="../../viewers/scene3d/Viewer3dHeaderWidget.cpp" line="+87"/>
        <source>Sample stage angle = %1 degrees</source>
        <translation>Angle de la platine = %1 degrés</translation>
    </message>
</context>
<context>
    <name>Viewer3dSettingsForm</name>
    <message>
        <location filename="../../viewers/scene3d/Viewer3dSettingsForm.ui" line="+14"/>
        <source>3D view settings</source>
        <translation>Réglages de la vue 3D</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Background</source>
        <translation>Arrière-plan</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Top color:</source>
        <translation>Couleur du haut&#xa0;:</translation>
    </message>
    <message>
        <location line="+20"/>
        <location line="+43"/>
        <source>Select a background color of the 3D view</source>
        <translation>Choisir une couleur d&apos;arrière-plan de la vue 3D</translation>
    </message>
    <message>
        <location line="-20"/>
        <source>Bottom color:</source>
        <translation>Couleur du bas&#xa0;:</translation>
    </message>
    <message>
        <location line="+62"/>
        <source>Mesh rendering</source>
        <translation>Rendu des maillages</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Line width (wireframe):</source>
        <translation>Épaisseur des lignes (fil de fer)&#xa0;:</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Point size (point cloud):</source>
        <translation>Taille des points (nuage de points)&#xa0;:</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>Axes</source>
        <translation>Axes</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Show:</source>
        <translation>Afficher&#xa0;:</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Font size:</source>
        <translation>Taille de police&#xa0;:</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>Color:</source>
        <translation>Couleur&#xa0;:</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>Lighting</source>
        <translation>Éclairage</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Diffuse color:</source>
        <translation>Couleur diffuse&#xa0;:</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>Diffuse:</source>
        <translation>Diffuse&#xa0;:</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>Specular:</source>
        <translation>Spéculaire&#xa0;:</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>Specular power:</source>
        <translation>Puissance spéculaire&#xa0;:</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Field of view color:</source>
        <translation>Couleur du champ de vue&#xa0;:</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Detector color:</source>
        <translation>Couleur du détecteur&#xa0;:</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Peeling occlusion ratio:</source>
        <translation>Rapport d&apos;occlusion (épluchage)&#xa0;:</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Max peels:</source>
        <translation>Couches d&apos;épluchage max.&#xa0;:</translation>
    </message>
    <message>
        <location line="+64"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>Viewer3dSettingsWidget</name>
    <message>
        <location filename="../../viewers/scene3d/Viewer3dSettingsWidget.cpp" line="+54"/>
        <source>This setting has no effect yet.</source>
        <translation>Ce réglage n&apos;a pas encore d&apos;effet.</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Select top background color</source>
        <translation>Choisir la couleur du haut de l&apos;arrière-plan</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Select bottom background color</source>
        <translation>Choisir la couleur du bas de l&apos;arrière-plan</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>&apos;%1&apos; is no line width: type a number from %2 to %3, the widths in pixels the graphics driver draws.</source>
        <translation>«&#xa0;%1&#xa0;» n&apos;est pas une épaisseur de ligne&#xa0;: saisissez un nombre de %2 à %3, les épaisseurs en pixels que le pilote graphique dessine.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&apos;%1&apos; is no point size: type a number from %2 to %3, the sizes in pixels the graphics driver draws.</source>
        <translation>«&#xa0;%1&#xa0;» n&apos;est pas une taille de point&#xa0;: saisissez un nombre de %2 à %3, les tailles en pixels que le pilote graphique dessine.</translation>
    </message>
</context>
<context>
    <name>WorldAccessor</name>
    <message>
        <location filename="../../bus/WorldAccessor.cpp" line="+107"/>
        <source>Simulation already generated</source>
        <translation>Simulation déjà générée</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Radiographs already generated. If you continue, they will be deleted.</source>
        <translation>Des radiographies ont déjà été générées. Si vous continuez, elles seront supprimées.</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+5"/>
        <source>The reconstructions made from them will be deleted too.</source>
        <translation>Les reconstructions faites à partir d&apos;elles seront aussi supprimées.</translation>
    </message>
    <message>
        <location line="-3"/>
        <source>Scatter already simulated</source>
        <translation>Diffusion déjà simulée</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Radiographs with scatter already generated. If you continue, they will be deleted with their scatter images; the radiographs without scatter stay.</source>
        <translation>Des radiographies avec diffusion ont déjà été générées. Si vous continuez, elles seront supprimées avec leurs images de diffusion&#xa0;; les radiographies sans diffusion sont conservées.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Reconstruction(s) already generated</source>
        <translation>Reconstruction(s) déjà générée(s)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Reconstruction image(s) already generated. If you modify this setting, they will be deleted.</source>
        <translation>Des images reconstruites existent déjà. Si vous modifiez ce réglage, elles seront supprimées.</translation>
    </message>
</context>
<context>
    <name>editor</name>
    <message>
        <location filename="../../worldWidget/EditorPage.cpp" line="+80"/>
        <source>This text is %1 characters long, more than the field can hold (%2): it is shown by its ends and kept whole, and the field cannot edit it.</source>
        <translation>Ce texte compte %1 caractères, plus que le champ n&apos;en peut contenir (%2) : il est montré par ses deux bouts et gardé entier, et le champ ne peut pas le modifier.</translation>
    </message>
</context>
</TS>
