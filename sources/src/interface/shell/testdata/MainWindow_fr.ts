<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<!-- Test catalogue of the main window: every text of its form and services, in French. -->
<context>
    <name>MainWindow</name>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Log viewer</source>
        <translation>Visionneuse de journaux</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>Enregistrer sous...</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Splash screen</source>
        <translation>Écran d'accueil</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>Paramètres avancés</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Nouveau</translation>
    </message>
    <message>
        <source>Check for updates...</source>
        <translation>Rechercher des mises à jour...</translation>
    </message>
    <message>
        <source>Send logs</source>
        <translation>Envoyer les journaux</translation>
    </message>
    <message>
        <source>Quick Start Guide</source>
        <translation>Guide de démarrage rapide</translation>
    </message>
    <message>
        <source>User Manual</source>
        <translation>Manuel utilisateur</translation>
    </message>
    <message>
        <source>View log</source>
        <translation>Voir le journal</translation>
    </message>
    <message>
        <source>Version history</source>
        <translation>Historique des versions</translation>
    </message>
    <message>
        <source>Edit style</source>
        <translation>Modifier le style</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projet</translation>
    </message>
    <message>
        <source>Manage Pelorix projects</source>
        <translation>Gérer les projets Pelorix</translation>
    </message>
    <message>
        <source>Spectrum</source>
        <translation>Spectre</translation>
    </message>
    <message>
        <source>Viewer 3d</source>
        <translation>Vue 3D</translation>
    </message>
    <message>
        <source>Projections</source>
        <translation>Radiographies</translation>
    </message>
    <message>
        <source>Reconstruction</source>
        <translation>Reconstruction 3D</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Languages</source>
        <translation>Langues</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Outils</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Erreur : </translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Mouse allows to handle movements of the view or to move the selected objects when holding the Shift key:&lt;ul&gt;&lt;li&gt;Left button for rotations&lt;/li&gt;&lt;li&gt;Middle button for translations&lt;/li&gt;&lt;li&gt;Scroll or right button to zoom or rescale the selected objects&lt;/li&gt;&lt;/ul&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La souris déplace la vue, ou les objets sélectionnés avec la touche Maj.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
</TS>
